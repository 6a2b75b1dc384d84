/*
 * Drives the reconciliation act screen against the demo data through its real buttons and forms.
 * Opening a screen starts a preview, saving turns that preview into a stored act with an id and a
 * PDF, and status forms then move the act on. All of this finishes asynchronously, so the tests
 * wait for a condition on the screen before they read its state. Results are checked on the
 * screen, in the downloads folder and in the list of acts held by frame().
 */
#include "write_keys.h"
#include "pack_demo_fixture.h"
#include "screens/operations/recon_act_rules.h"
#include "screens/operations/recon_act_screen.h"
#include "widgets/fields/money_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/status_pill.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace recon_act_screen_test {

using namespace orv;
using namespace orv::test;

class ReconActOnTheDemo : public PackDemoTest
{
protected:
    // Returns only after the first preview has arrived, so callers can read act() at once. The
    // ledger must hold at least one counterparty of the chosen type, since front() is taken
    // unchecked. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
    // value; a timeout is reported, but the test goes on.
    ReconActScreen *open(const QString &type = QStringLiteral("customer"))
    {
        const Counterparty &c = type == u"supplier" ? frame().ledger.suppliers.front() : frame().ledger.customers.front();
        auto *screen = new ReconActScreen(services, type, c.id, c.name);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->act().has_value() && !screen->isPreviewing(); }));
        settle();
        return screen;
    }
};

// The whole way of an act: preview, save with its PDF under the server's number, the counterparty's
// answers, and nothing more to change once it is confirmed.
TEST_F(ReconActOnTheDemo, SavesItsPdfAndWalksThroughTheStatuses)
{
    ReconActScreen *screen = open();
    EXPECT_FALSE(screen->act()->id);
    EXPECT_EQ(screen->period().from, QDate(2026, 1, 1));
    EXPECT_EQ(screen->period().to, QDate(2026, 3, 18));
    EXPECT_EQ(child<Btn>(screen, QStringLiteral("act-save-pdf"))->text(), orv::tr("f2g.act.savePdf"));

    // The key is read before the click so it can be compared after the save.
    const QString key = testReservedKey(*screen->saveWrite());
    click(screen, QStringLiteral("act-save-pdf"));
    // Both conditions are needed: the checks below read the act's new id and also the file written
    // to the downloads folder.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving() && !QDir(downloads.path()).isEmpty(); }));
    settle();
    ASSERT_TRUE(screen->act()->id);
    EXPECT_EQ(testReservedKey(*screen->saveWrite()), key) << "the same period keeps its key on this page";
    const QStringList files = QDir(downloads.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u',').toStdString();
    EXPECT_EQ(files.front(), recon_act::pdfFileName(*screen->act()));
    QFile pdf(QDir(downloads.path()).filePath(files.front()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();
    // The deeper check of the PDF's structure runs only where qpdf is installed; elsewhere the
    // five header bytes above are the only check of the content.
    if (const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf")); !qpdf.isEmpty()) {
        QProcess check;
        check.start(qpdf, {QStringLiteral("--check"), pdf.fileName()});
        ASSERT_TRUE(check.waitForFinished(20000));
        EXPECT_EQ(check.exitCode(), 0) << (check.readAllStandardOutput() + check.readAllStandardError()).toStdString();
    }
    // Once the act has an id, the same button offers the PDF alone instead of saving with it.
    EXPECT_EQ(child<Btn>(screen, QStringLiteral("act-save-pdf"))->text(), orv::tr("f2g.act.pdf"));

    // A dispute needs the counterparty's closing and a comment of three characters.
    click(screen, QStringLiteral("act-disputed"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    // The form is sent three times: empty it stops at the closing amount, with 1000 filled in it
    // stops at the comment, and with both it goes through. The order of these messages is part of
    // what is checked.
    submit(f);
    EXPECT_EQ(f->errorText(), orv::tr("f2g.act.cpClosing.required"));
    typeInto(child<MoneyField>(f, QStringLiteral("act-cp-closing"))->edit(), QStringLiteral("1000"));
    submit(f);
    EXPECT_EQ(f->errorText(), orv::tr("f2g.act.comment.required"));
    writeText(f, QStringLiteral("act-comment"), QStringLiteral("Ular 1000 deyapti"));
    submit(f);
    ASSERT_TRUE(waitUntil([&] { return screen->act() && screen->act()->status == ReconStatus::Disputed; }));
    settle();
    // A disputed act still offers all three moves, matching the row for Disputed in nextStatuses.
    for (const char *key : {"act-sent", "act-confirmed", "act-disputed"})
        EXPECT_NE(screen->findChild<Btn *>(QString::fromLatin1(key)), nullptr) << key;

    click(screen, QStringLiteral("act-confirmed"));
    f = waitForm();
    ASSERT_NE(f, nullptr);
    submit(f);
    ASSERT_TRUE(waitUntil([&] { return screen->act()->status == ReconStatus::Confirmed; }));
    settle();
    // Confirmed has no next status, so the buttons must be gone from the widget tree, not merely
    // disabled.
    for (const char *key : {"act-sent", "act-confirmed", "act-disputed"})
        EXPECT_EQ(screen->findChild<Btn *>(QString::fromLatin1(key)), nullptr) << key;
    // The history is waited for separately, since it may still be loading when the status has
    // already changed.
    ASSERT_TRUE(waitUntil([&] { return screen->history() && !screen->history()->empty(); }));
}

TEST_F(ReconActOnTheDemo, EachOpeningSavesUnderItsOwnKeyAndAPeriodChangeRenewsIt)
{
    ReconActScreen *first = open();
    const QString key = testReservedKey(*first->saveWrite());
    // The second screen is never shown: its key must already exist and differ right after
    // construction. It is deleted by hand because no parent or stack was given it here.
    auto *second = new ReconActScreen(services, QStringLiteral("customer"), 1, QStringLiteral("x"));
    EXPECT_NE(testReservedKey(*second->saveWrite()), key);
    delete second;
    first->setPeriod(Period::of(PeriodPreset::Month, QDate(2026, 3, 18)));
    // Read without any wait, so the key must be renewed inside setPeriod itself and not when the
    // new preview arrives.
    EXPECT_NE(testReservedKey(*first->saveWrite()), key);
    // Lets the preview started by setPeriod finish before the test ends.
    ASSERT_TRUE(waitUntil([&] { return first->act().has_value() && !first->isPreviewing(); }));
}

// An act is made only by the save button on an unsaved act: a new period and its preview after a save
// make none, and a period chosen while a save runs keeps its own unsaved preview on display.
TEST_F(ReconActOnTheDemo, OnlyTheSaveButtonMakesAnAct)
{
    ReconActScreen *screen = open();
    click(screen, QStringLiteral("act-save-pdf"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving() && screen->act() && screen->act()->id; }));
    ASSERT_EQ(frame().pack.reconActs.size(), 1u);

    screen->setPeriod(Period::of(PeriodPreset::Month, QDate(2026, 3, 18)));
    ASSERT_TRUE(waitUntil([&] { return screen->act().has_value() && !screen->isPreviewing(); }));
    click(screen, QStringLiteral("act-preview"));
    ASSERT_TRUE(waitUntil([&] { return screen->act().has_value() && !screen->isPreviewing(); }));
    settle();
    EXPECT_FALSE(screen->act()->id) << "a preview is not saved";
    EXPECT_EQ(frame().pack.reconActs.size(), 1u) << "choosing a period and previewing made an act";

    click(screen, QStringLiteral("act-save-pdf"));
    // The period changes right after the click, with no wait between, so the save is still under
    // way. It must finish for March, which brings the count to 2, while the screen moves on to
    // February and shows a preview without an id.
    screen->setPeriod(Period::of(PeriodPreset::PrevMonth, QDate(2026, 3, 18)));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving() && !screen->isPreviewing() && screen->act(); }));
    settle();
    EXPECT_EQ(frame().pack.reconActs.size(), 2u) << "the press made the month's act";
    EXPECT_FALSE(screen->act()->id) << "the previous month's preview stays unsaved on display";
    EXPECT_EQ(screen->act()->from.date(), QDate(2026, 2, 1));
}

TEST_F(ReconActOnTheDemo, WithoutManagementAPreviewOffersNoSave)
{
    // The capabilities are copied, changed and set back before the screen is opened, so it is
    // built without the right to manage. The inner feature is also a copy and has to be inserted
    // again for the flag to count.
    Capabilities caps = session.caps();
    Feature receivables = caps.features.valueOr(QStringLiteral("receivables"), Feature());
    receivables.flags.insert(QStringLiteral("can_manage"), false);
    caps.features.insert(QStringLiteral("receivables"), receivables);
    session.setCaps(caps);
    ReconActScreen *screen = open(QStringLiteral("supplier"));
    EXPECT_EQ(screen->findChild<Btn *>(QStringLiteral("act-save-pdf")), nullptr);
    EXPECT_TRUE(screen->isSupplier());
}

} // namespace recon_act_screen_test
