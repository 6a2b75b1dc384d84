/*
 * Runs the update service against a scripted server and checks what the overlay card and the
 * update-required screen show along the way. OverlayRig starts without an offer and then serves
 * one whose digest matches its installer bytes; a test alters the offer, the bytes or the
 * transport to reach another outcome. downloadGate holds a download before its first bytes and
 * halfGate holds it halfway, so phase and progress can be read in between. A check held like this
 * lives in a task that is awaited once the gates are open.
 */
#include "app_rig.h"

#include "app/update_overlay.h"
#include "platform/platform.h"
#include "widgets/plain_label.h"

#include <QCryptographicHash>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace update_overlay_test {

using namespace orv;

namespace {

using test::AppRig;
using test::awaitTask;
using test::finished;
using test::Gate;
using test::waitUntil;

// Records the web addresses handed to the system instead of opening them.
class RecordingPlatform final : public Platform
{
public:
    // Makes itself the current platform for its lifetime. The destructor sets null and does not
    // restore an earlier platform, so two of these should not overlap.
    RecordingPlatform() { Platform::setCurrent(this); }
    ~RecordingPlatform() override { Platform::setCurrent(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        // Recorded before the scheme is judged, so an address that is refused would still show up
        // in the list.
        opened << url.toString();
        return url.scheme() == u"https";
    }
    bool openPath(const QString &path) override
    {
        paths << path;
        return true;
    }
    QStringList opened;
    QStringList paths;
};

// Describes build 46 with the digest of exactly these bytes, so the offer verifies only while the
// served installer stays the same.
Json offerFor(const QByteArray &installer)
{
    return Json::object({{"version", "1.5.0"},
                         {"build", 46},
                         {"url", "https://updates.test/orvanta-setup.exe"},
                         {"sha256", QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString()},
                         {"file_name", "orvanta-setup.exe"}});
}

// The live client (automatic installation on) over a scripted server, signed out on the login screen.
struct OverlayRig : AppRig
{
    OverlayRig()
    {
        // The start's automatic check finds no offer; each test serves one and checks itself.
        start();
        // The digest is taken now; a test that changes installer afterwards makes the download
        // fail its check.
        serveOffer(offerFor(installer));
    }
    UpdateService &update() const { return entry->update(); }
    // Null while no card is shown. It is looked up again on each call because the card comes and
    // goes with the phase.
    UpdateCard *card() const { return root().overlay()->card(); }
    // An empty text stands both for no card and for a card without a phase line.
    QString phaseLine() const
    {
        auto *line = card() ? card()->findChild<PlainLabel *>(QStringLiteral("update-phase")) : nullptr;
        return line ? line->text() : QString();
    }
    QProgressBar *bar() const { return card() ? card()->findChild<QProgressBar *>(QStringLiteral("update-progress")) : nullptr; }
};

TEST(UpdateOverlay, DownloadShowsZeroPercentWithARunningBarThenTheShare)
{
    OverlayRig rig;
    // start() ran an automatic check already; hold the next one in the download.
    Gate gate;
    Gate half;
    rig.downloadGate = &gate;
    rig.halfGate = &half;
    // Kept in a variable and not awaited yet, since the gates stop it partway and the test has to
    // look at the card meanwhile.
    QCoro::Task<> checking = rig.update().check(false);
    ASSERT_TRUE(waitUntil([&] { return rig.update().phase() == UpdatePhase::Downloading; }));
    ASSERT_NE(rig.card(), nullptr);
    EXPECT_EQ(rig.phaseLine(), orv::tr("update.downloading") + QStringLiteral(" 0%"));
    ASSERT_NE(rig.bar(), nullptr);
    EXPECT_EQ(rig.bar()->maximum(), 0); // running, without a value
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return rig.update().progress() > 0; }));
    EXPECT_EQ(rig.phaseLine(), orv::tr("update.downloading") + QStringLiteral(" 50%"));
    // The bar counts in thousandths, so the half that has arrived is 500.
    EXPECT_EQ(rig.bar()->value(), 500);
    half.open();
    awaitTask(finished(std::move(checking)));
    EXPECT_EQ(rig.update().phase(), UpdatePhase::Installing);
    EXPECT_EQ(rig.started.size(), 1);
}

TEST(UpdateOverlay, ServerWithoutSizesKeepsZeroPercentUntilTheCheck)
{
    OverlayRig rig;
    // Without a total no share can be worked out, so even with half the bytes in, the line stays
    // at 0% and the bar keeps running.
    rig.downloadTotal = 0;
    Gate gate;
    rig.halfGate = &gate;
    QCoro::Task<> checking = rig.update().check(false);
    ASSERT_TRUE(waitUntil([&] { return rig.update().phase() == UpdatePhase::Downloading; }));
    test::drain();
    EXPECT_EQ(rig.phaseLine(), orv::tr("update.downloading") + QStringLiteral(" 0%"));
    EXPECT_EQ(rig.bar()->maximum(), 0);
    gate.open();
    awaitTask(finished(std::move(checking)));
}

TEST(UpdateOverlay, DigestFailureShowsTheDangerCardAndANetworkFailureNone)
{
    OverlayRig rig;
    // The offer still carries the digest of the old bytes, so the download succeeds and the
    // comparison fails.
    rig.installer = QByteArray("not the installer");
    awaitTask(finished(rig.update().check(true)));
    ASSERT_EQ(rig.update().error(), QStringLiteral("SHA-256"));
    ASSERT_NE(rig.card(), nullptr);
    EXPECT_EQ(rig.phaseLine(), orv::tr("update.badHash"));

    // Now the request itself fails. The phase is Failed, yet no card appears: a lost connection is
    // not worth a warning, a wrong digest is.
    rig.api->transport->handler = [](const HttpRequest &) { return test::FakeReply::fail(TransportFailure::ConnectionError); };
    awaitTask(finished(rig.update().check(true)));
    test::drain();
    EXPECT_EQ(rig.update().phase(), UpdatePhase::Failed);
    EXPECT_EQ(rig.card(), nullptr);
}

TEST(UpdateOverlay, HandInstalledOfferOpensOnlyAnHttpsAddressThroughTheSystem)
{
    // Outlives the rigs built in the loop, so opened and paths gather the results of all the
    // cases.
    RecordingPlatform platform;
    struct Case
    {
        const char *url;
        bool button;
    };
    const Case cases[] = {{"", false},
                          {"https://updates.test/page", true},
                          {"http://updates.test/page", false},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        OverlayRig rig;
        Json offer = offerFor(rig.installer);
        offer["url"] = c.url;
        // Not a SHA-256 digest in hex, which would have 64 digits, so the offer cannot be
        // installed automatically and is left to the user.
        offer["sha256"] = "short";
        rig.serveOffer(offer);
        awaitTask(finished(rig.update().check(true)));
        test::drain();
        ASSERT_EQ(rig.update().phase(), UpdatePhase::ManualOnly);
        ASSERT_NE(rig.card(), nullptr);
        EXPECT_TRUE(rig.phaseLine().contains(QStringLiteral("orvanta-desktop")));
        auto *button = rig.card()->findChild<QAbstractButton *>(QStringLiteral("update-download"));
        // The button depends on the address: without an https one the card still appears, but with
        // nothing to click.
        EXPECT_EQ(button != nullptr, c.button);
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(platform.opened.last(), QString::fromLatin1(c.url));
        }
    }
    EXPECT_TRUE(platform.paths.isEmpty());
}

TEST(UpdateOverlay, QuietPhasesShowNoCard)
{
    OverlayRig rig;
    Json offer = offerFor(rig.installer);
    // One below the usual 46 and not newer than the running build, so there is nothing to offer.
    offer["build"] = 45;
    rig.serveOffer(offer);
    awaitTask(finished(rig.update().check(true)));
    EXPECT_EQ(rig.update().phase(), UpdatePhase::UpToDate);
    EXPECT_EQ(rig.card(), nullptr);
}

TEST(UpdateOverlay, WaitingForABusyUserShowsTheWarningLine)
{
    OverlayRig rig;
    awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
    awaitTask(rig.session().unlock(QStringLiteral("258013")));
    test::drain();
    ASSERT_EQ(rig.key(), QStringLiteral("shell"));
    // A guarded form dialog is open: the session counts as busy.
    rig.session().drafts().markDirty(QStringLiteral("dialog.expense.create.1"), true);
    Gate gate;
    rig.downloadGate = &gate;
    QCoro::Task<> checking = rig.update().check(false);
    ASSERT_TRUE(waitUntil([&] { return rig.update().phase() == UpdatePhase::Waiting; }));
    ASSERT_NE(rig.card(), nullptr);
    EXPECT_EQ(rig.phaseLine(), orv::tr("update.waitDraft"));
    // Waiting comes before the download, so nothing has been fetched while the draft is open.
    EXPECT_TRUE(rig.downloads.isEmpty());
    // Clearing the same key lets the waiting check go on by itself; no second check is started.
    rig.session().drafts().markDirty(QStringLiteral("dialog.expense.create.1"), false);
    gate.open();
    awaitTask(finished(std::move(checking)));
    EXPECT_EQ(rig.started.size(), 1);
}

TEST(UpdateRequiredScreen, OfferLineOnceKnownAndTheBarOnlyWhileDownloading)
{
    AppRig rig;
    rig.api->onCapabilities = [] {
        Capabilities c = test::ScriptedOrvApi::defaultCaps();
        // One above build 45, which counts as up to date, so unlocking ends at the update screen
        // and not in the shell.
        c.minClientBuild = 46;
        return c;
    };
    rig.unlock();
    ASSERT_EQ(rig.key(), QStringLiteral("update-required"));
    auto *offerLine = rig.screen()->findChild<QWidget *>(QStringLiteral("update-required-offer"));
    auto *bar = rig.screen()->findChild<QWidget *>(QStringLiteral("update-required-progress"));
    // Both widgets exist from the beginning and are only hidden, so the pointers can be kept and
    // asked again later.
    EXPECT_FALSE(offerLine->isVisible());
    EXPECT_FALSE(bar->isVisible());
    // A plain AppRig serves no matching offer by itself, so it is set here, after the hidden state
    // has been checked.
    rig.serveOffer(offerFor(rig.installer));
    Gate gate;
    rig.downloadGate = &gate;
    rig.click(QStringLiteral("update-check"));
    ASSERT_TRUE(waitUntil([&] { return rig.entry->update().phase() == UpdatePhase::Downloading; }));
    EXPECT_TRUE(offerLine->isVisible());
    EXPECT_TRUE(bar->isVisible());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return rig.entry->update().phase() == UpdatePhase::Installing; }));
    // The bar goes away as soon as installing begins, although the screen stays.
    EXPECT_FALSE(bar->isVisible());
}

TEST(UpdateRequiredScreen, OfferDemandingANewerBuildReplacesTheShell)
{
    AppRig rig;
    rig.unlock();
    ASSERT_EQ(rig.key(), QStringLiteral("shell"));
    Json offer = offerFor(rig.installer);
    offer["min_build"] = 46;
    // With no address there is nothing to download, yet the demanded build alone is enough to take
    // the shell away.
    offer["url"] = "";
    rig.serveOffer(offer);
    awaitTask(finished(rig.entry->update().check(false)));
    test::drain();
    EXPECT_EQ(rig.key(), QStringLiteral("update-required"));
}

} // namespace
} // namespace update_overlay_test
