// Writes a picture of every stage screen, the update card and the pending-commands dialog in the three
// languages to the folder named by ORV_SNAP_DIR (app/<lang>/<name>.png), for a person to look at;
// without the variable the test does nothing.
#include "app_rig.h"

#include "app/lock_screen.h"
#include "app/pending_dialog.h"
#include "app/pin_setup_screen.h"
#include "app/totp_screen.h"
#include "app/zarvi_setup_screen.h"
#include "screens/keyed_write.h"
#include "session/pending_commands.h"
#include "widgets/confirm_dialog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace snapshots_test {

using namespace orv;

namespace {

using test::AppRig;
using test::awaitTask;
using test::finished;
using test::Gate;
using test::ScriptedOrvApi;
using test::waitUntil;

QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// Depends on the language in force at the call, so snap and contactSheet reach the right folder
// only after L10n::setLang.
QString langDir()
{
    return QDir(snapDir()).filePath(QStringLiteral("app/") + code(L10n::lang()));
}

// Drains first so that queued changes are in the picture. The assertion ends only this helper: if
// a picture can't be written, the test is marked failed but its body goes on to the next picture.
void snap(QWidget *widget, const QString &name)
{
    const QString dir = langDir();
    QDir().mkpath(dir);
    test::drain();
    ASSERT_TRUE(widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

// All pictures of one language on one sheet at a third of their size, three to a row, for a quick look.
void contactSheet()
{
    const QDir dir(langDir());
    // The sheet is saved in the same folder as the pictures, so names that begin with "sheet" are
    // left out; otherwise a second run would paste the old sheet into the new one.
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name).filter(QRegularExpression(QStringLiteral("^(?!sheet)")));
    constexpr int kCell = 440;
    // Rounds up, so a last row that is not full still gets its space: 10 pictures give (10 + 2) /
    // 3 = 4 rows.
    const int rows = int((files.size() + 2) / 3);
    // A cell is 440 wide and 275 + 24 = 299 high, the 24 being room for the file name and the
    // gaps. Four rows make a sheet of 1320 by 1196.
    QImage sheet(3 * kCell, rows * (kCell * 10 / 16 + 24), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < files.size(); ++i) {
        const QImage img = QImage(dir.filePath(files[i])).scaledToWidth(kCell - 8, Qt::SmoothTransformation);
        // The fifth picture (i = 4) falls in column 1 of row 1 and lands at x = 440 + 4 = 444, y =
        // 299 + 18 = 317, with its name written 4 above it.
        const QPoint at((i % 3) * kCell + 4, (i / 3) * (kCell * 10 / 16 + 24) + 18);
        p.drawText(at + QPoint(0, -4), files[i]);
        // Tall pictures are cut at the bottom so as not to run into the next row: a 900 by 720
        // window scaled to a width of 432 is about 346 high, and 275 of that is kept.
        p.drawImage(at, img.copy(0, 0, img.width(), std::min(img.height(), kCell * 10 / 16)));
    }
    // The painter must let go of the image before it is saved.
    p.end();
    sheet.save(dir.filePath(QStringLiteral("sheet.png")));
}

struct SnapRig : AppRig
{
    // The language is set once the base rig stands, so nothing done while building it can override
    // the choice; the drain lets queued reactions to the change run before the first picture. With
    // `storeWorks` false the rig gets a store that does not work.
    explicit SnapRig(AppLang lang, bool storeWorks = true) : AppRig(storeWorks)
    {
        L10n::setLang(lang);
        test::drain();
    }
    void shoot(const QString &name) { snap(window.get(), name); }
};

// An update offer for build 46 whose digest is that of 1000 bytes of "x". Tests that change the
// build, the bytes or the minimum build must keep these in step.
Json offer()
{
    return Json::object({{"version", "1.5.0"},
                         {"build", 46},
                         {"url", "https://updates.test/orvanta-setup.exe"},
                         {"sha256", QCryptographicHash::hash(QByteArray(1000, 'x'), QCryptographicHash::Sha256).toHex().toStdString()}});
}

class Snapshots : public ::testing::TestWithParam<AppLang>
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. Without it an empty variable would
        // send the pictures to a folder under the current directory.
        if (snapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    }
};

TEST_P(Snapshots, StartLoginAndStorage)
{
    {
        SnapRig rig(GetParam());
        // Taken before start(), while the first screen is still up.
        rig.shoot(QStringLiteral("splash"));
        rig.start();
        rig.shoot(QStringLiteral("login-wide"));
        rig.window->resize(900, 720);
        rig.shoot(QStringLiteral("login-narrow"));
        // Back to the wide size, so that the error picture which follows differs from "login-wide"
        // only by what the failed login adds.
        rig.window->resize(1280, 800);
        rig.api->onLogin = [](const QString &, const QString &) -> LoginResult {
            throw ApiError(QStringLiteral("INVALID_CREDENTIALS"), QString(), 401);
        };
        rig.type(QStringLiteral("login-login"), QStringLiteral("ana"));
        rig.type(QStringLiteral("login-password"), QStringLiteral("wrong"));
        rig.click(QStringLiteral("login-submit"));
        test::drain();
        rig.shoot(QStringLiteral("login-error"));
    }
    {
        SnapRig rig(GetParam());
        rig.unlock();
        // The session has to be open before it can run out; this is what leads back to the login
        // screen with a notice on it.
        rig.session().expire();
        test::drain();
        rig.shoot(QStringLiteral("login-notice"));
    }
    {
        SnapRig rig(GetParam(), false);
        rig.start();
        rig.shoot(QStringLiteral("storage-missing"));
    }
}

TEST_P(Snapshots, LockTwoFactorAndPin)
{
    {
        SnapRig rig(GetParam());
        rig.signIn();
        rig.shoot(QStringLiteral("lock"));
        rig.api->onUnlock = [](const QString &, const std::optional<QString> &) {
            UnlockResult r(UnlockOutcome::WrongPin);
            r.attemptsLeft = 2;
            return r;
        };
        // Nothing is clicked to submit: the six digits are enough, and the wait is for the check
        // they start. Taking the picture earlier could catch the screen while it is still
        // checking.
        QTest::keyClicks(rig.find<QLineEdit>(QStringLiteral("lock-input")), QStringLiteral("111222"));
        waitUntil([&] { return !qobject_cast<LockScreen *>(rig.screen())->isChecking(); });
        rig.shoot(QStringLiteral("lock-wrong"));
        rig.api->onUnlock = [&rig](const QString &, const std::optional<QString> &) {
            UnlockResult r(UnlockOutcome::Blocked);
            // Counted from the rig's clock and not the computer's, so the time left on the picture
            // starts from 75 seconds on every run.
            r.blockedUntil = rig.clock.now().addSecs(75);
            return r;
        };
        QTest::keyClicks(rig.find<QLineEdit>(QStringLiteral("lock-input")), QStringLiteral("111223"));
        waitUntil([&] { return qobject_cast<LockScreen *>(rig.screen())->isBlocked(); });
        rig.shoot(QStringLiteral("lock-blocked"));
    }
    {
        SnapRig rig(GetParam());
        rig.start();
        rig.api->onLogin = [](const QString &, const QString &) {
            LoginResult r;
            r.twoFactorRequired = true;
            r.challenge = QStringLiteral("ch");
            return r;
        };
        awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("pw"))));
        test::drain();
        rig.shoot(QStringLiteral("totp"));
    }
    {
        SnapRig rig(GetParam());
        rig.api->onCapabilities = [] {
            Capabilities c = ScriptedOrvApi::defaultCaps();
            c.pinSet = false;
            return c;
        };
        rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
        // The store is filled before start(), so the program begins with a device, a token and a
        // user already kept and can be unlocked with no login step. values() gives a const map,
        // hence the cast.
        auto &values = const_cast<std::map<QString, QString> &>(rig.memory->values());
        values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
        values[QStringLiteral("orv.token")] = QStringLiteral("tok");
        values[QStringLiteral("orv.user")] = QString::fromStdString(ScriptedOrvApi::defaultUser().toJson().dump());
        rig.start();
        // The scripted server answers NeedsPin whatever PIN is sent, and that answer brings up the
        // PIN setup screen.
        awaitTask(rig.session().unlock(QStringLiteral("258013")));
        test::drain();
        rig.shoot(QStringLiteral("pin-setup"));
        auto *screen = qobject_cast<PinSetupScreen *>(rig.screen());
        ASSERT_NE(screen, nullptr);
        // The two entries are short and differ from each other, which gives submit() something to
        // refuse.
        screen->pinField()->setText(QStringLiteral("123"));
        screen->repeatField()->setText(QStringLiteral("12"));
        awaitTask(finished(screen->submit()));
        rig.shoot(QStringLiteral("pin-setup-errors"));
    }
}

TEST_P(Snapshots, OtherStagesAndTheUpdate)
{
    {
        SnapRig rig(GetParam());
        rig.api->onCapabilities = [] {
            Capabilities c = ScriptedOrvApi::defaultCaps();
            c.security.pinMode = QStringLiteral("zarvi");
            c.security.faceRequired = true;
            c.pinSet = true;
            return c;
        };
        rig.api->onUnlock = [](const QString &, const std::optional<QString> &) { return UnlockResult(UnlockOutcome::NeedsPin); };
        rig.signIn();
        // Unlocking is done only if sign-in stopped at the lock; its scripted NeedsPin answer then
        // moves the session on to the setup stage.
        if (rig.stage() == SessionStage::Locked) {
            awaitTask(rig.session().unlock(QStringLiteral("258013")));
            test::drain();
        }
        auto *zarvi = qobject_cast<ZarviSetupScreen *>(rig.screen());
        if (zarvi)
            awaitTask(finished(zarvi->recheck()));
        rig.shoot(QStringLiteral("zarvi-setup"));
    }
    {
        SnapRig rig(GetParam());
        rig.unlock();
        rig.session().accountBlocked();
        test::drain();
        rig.shoot(QStringLiteral("blocked"));
    }
    {
        SnapRig rig(GetParam());
        rig.start();
        rig.api->onLogin = [](const QString &, const QString &) {
            LoginResult r;
            r.totpSetupRequired = true;
            r.setupTicket = QStringLiteral("setup-ticket");
            r.user = ScriptedOrvApi::defaultUser();
            return r;
        };
        awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("pw"))));
        test::drain();
        rig.shoot(QStringLiteral("totp-setup"));
    }
    {
        SnapRig rig(GetParam());
        rig.api->onCapabilities = [] {
            Capabilities c = ScriptedOrvApi::defaultCaps();
            // Equal to the build in offer(), so the offered update is just new enough to satisfy
            // the server's minimum.
            c.minClientBuild = 46;
            return c;
        };
        rig.unlock();
        rig.serveOffer(offer());
        // The gate stops the download part of the way so that progress can be photographed. The
        // rig keeps only its address, so the gate must outlive the check that waits on it.
        Gate half;
        rig.halfGate = &half;
        // The task runs as far as it can at once and is kept in a variable, not awaited: awaiting
        // it here would wait for a gate that is opened only further down.
        QCoro::Task<> checking = rig.entry->update().check(true);
        waitUntil([&] { return rig.entry->update().progress() > 0; });
        rig.shoot(QStringLiteral("update-required"));
        half.open();
        // Awaited before the block ends, so no check is left hanging on a gate that no longer
        // exists.
        awaitTask(finished(std::move(checking)));
    }
    {
        SnapRig rig(GetParam());
        rig.start();
        rig.serveOffer(offer());
        Gate half;
        rig.halfGate = &half;
        QCoro::Task<> checking = rig.entry->update().check(false);
        waitUntil([&] { return rig.entry->update().progress() > 0; });
        rig.shoot(QStringLiteral("update-card-downloading"));
        half.open();
        awaitTask(finished(std::move(checking)));
        Json manual = offer();
        manual["sha256"] = "";
        rig.serveOffer(manual);
        awaitTask(finished(rig.entry->update().check(true)));
        rig.shoot(QStringLiteral("update-card-manual"));
        // Three bytes that do not hash to the digest in offer(), so the check ends on the mismatch
        // that the next picture shows.
        rig.installer = QByteArray("bad");
        rig.serveOffer(offer());
        awaitTask(finished(rig.entry->update().check(true)));
        rig.shoot(QStringLiteral("update-card-digest"));
    }
    {
        SnapRig rig(GetParam());
        rig.start();
        awaitTask(finished(rig.session().login(QStringLiteral("ana"), QStringLiteral("pw"))));
        awaitTask(rig.session().unlock(QStringLiteral("258013")));
        test::drain();
        // An unsaved draft must be there while the update is under way to get the waiting card. It
        // is cleared again before the gate opens, so the check can run to its end.
        rig.session().drafts().markDirty(QStringLiteral("dialog.snap"), true);
        rig.serveOffer(offer());
        Gate gate;
        rig.downloadGate = &gate;
        QCoro::Task<> checking = rig.entry->update().check(false);
        waitUntil([&] { return rig.entry->update().phase() == UpdatePhase::Waiting; });
        rig.shoot(QStringLiteral("update-card-waiting"));
        rig.session().drafts().markDirty(QStringLiteral("dialog.snap"), false);
        gate.open();
        awaitTask(finished(std::move(checking)));
    }
}

TEST_P(Snapshots, PendingDialog)
{
    SnapRig rig(GetParam());
    rig.unlock();
    std::vector<PendingOutcome> outcomes;
    // The rows cover four states: not done, done, unknown and waiting for approval. "Not done"
    // comes twice with different operations, since whether a command may be sent again is asked
    // per operation.
    const struct
    {
        const char *key;
        const char *op;
        PendingState state;
        qint64 som;
    } rows[] = {{"a", "money.create", PendingState::NotDone, 1250000},
                {"b", "netting.create", PendingState::NotDone, 300000},
                {"c", "transfer", PendingState::Done, 5000000},
                {"d", "expense.create", PendingState::Unknown, 78000},
                {"e", "salary.pay", PendingState::Approval, 4200000}};
    int id = 0;
    for (const auto &r : rows) {
        PendingOutcome o;
        o.command.id = ++id;
        o.command.op = QString::fromLatin1(r.op);
        o.command.title = QStringLiteral("Kirim · Mijoz «Baraka savdo» MChJ");
        o.command.amount = Money::som(r.som);
        o.command.createdAt = rig.clock.now().addSecs(-3600);
        // A throwaway command with only its operation set, used to ask resendable(). The rows thus
        // follow the program's own rule and need no change here when that rule does.
        PendingCommand kept;
        kept.op = o.command.op;
        o.command.resendable = kept.resendable();
        o.state = r.state;
        outcomes.push_back(o);
    }
    auto dialog = std::make_unique<PendingDialog>(rig.screen(), rig.session(), outcomes);
    // Shown and not executed, because a modal loop would hold the test here until somebody closed
    // the dialog.
    dialog->show();
    test::drain();
    snap(dialog.get(), QStringLiteral("pending-dialog"));
    dialog->done(QDialog::Rejected);
}

// The question before a write goes again after earlier ones of its kind were found booked or waiting.
TEST_P(Snapshots, BookedQuestion)
{
    SnapRig rig(GetParam());
    rig.unlock();
    const QDateTime sent = rig.clock.now().addSecs(-3600);
    // The first pass lists a booked write of 1 250 000 and a queued one of 4 200 000; the second
    // lists the queued one alone. The last field of WriteSummary tells them apart.
    for (const bool queuedOnly : {false, true}) {
        std::vector<WriteSummary> earlier;
        if (!queuedOnly)
            earlier.push_back(WriteSummary{QStringLiteral("money.create"), QStringLiteral("Kirim · Mijoz «Baraka savdo» MChJ"),
                                           Money::som(1250000), sent, false});
        earlier.push_back(WriteSummary{QStringLiteral("money.create"), QStringLiteral("Chiqim · Taʼminotchi «Oltin don»"),
                                       Money::som(4200000), sent, true});
        // The question stays open until its dialog is answered, so the task is kept and the dialog
        // is looked for among the visible ones.
        QCoro::Task<bool> asking = askSendAfterBooked(rig.screen(), earlier);
        ConfirmDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = test::visibleDialog<ConfirmDialog>()) != nullptr; }));
        test::drain();
        snap(dialog, queuedOnly ? QStringLiteral("queued-question") : QStringLiteral("booked-question"));
        dialog->reject();
        // Turning the dialog down must come back as "do not send". Awaiting it also ends this
        // question before the next pass looks for a dialog of the same class.
        EXPECT_FALSE(awaitTask(std::move(asking)));
    }
}

// Has to run after the other tests, as it gathers the pictures they wrote; tests of a suite run in
// the order they are defined unless shuffled. There is no rig here, so it sets the language itself
// and puts Uzbek back at the end.
TEST_P(Snapshots, ZSheet)
{
    L10n::setLang(GetParam());
    contactSheet();
    L10n::setLang(AppLang::Uz);
}

INSTANTIATE_TEST_SUITE_P(App, Snapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace
} // namespace snapshots_test
