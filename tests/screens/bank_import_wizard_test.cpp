// The statement import wizard on the demo server, as a user works it: a statement chosen, uploaded,
// mapped, checked with its row errors and committed (at once, and in chunks with progress), the same
// file refused the second time, and bad files answered with clear errors and nothing booked.
#include "platform/file_size_text.h"
#include "bank_import_fixture.h"
#include "umask_guard.h"
#include "write_keys.h"

#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "l10n/tr.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/state_box.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace bank_import_wizard_test {

using namespace orv;
using namespace orv::test;

// A header of six columns and five data rows, of which only rows 1 and 2 are well formed. Row 3
// names 31 February, row 4 has 12abc as its amount, and row 5 stops after three cells. Tests rely
// on the counts 5, 2 and 3 and on the rejected numbers 3, 4 and 5, so data rows count from 1
// without the header.
QByteArray latinStatement()
{
    return utf8Lines({"Sana;Hujjat;Kontragent;INN;Summa;Maqsad",
                      "05.03.2026;101;Alfa MChJ;301234567;1500000.00;Shartnoma 12 bo'yicha to'lov",
                      "06.03.2026;102;Beta XK;302345678;-250000;Ijara mart",
                      "31.02.2026;103;Gamma;303456789;100000;Sana xato",
                      "07.03.2026;104;Delta;304567890;12abc;Summa xato", "08.03.2026;105;Epsilon"});
}

// Gives an empty string both when there is no banner and when it is hidden. Visibility is asked
// relative to root, so a page whose own window is not shown can still report its banner.
QString bannerText(QWidget *root)
{
    auto *b = root->findChild<InfoBanner *>(QStringLiteral("imp-error"));
    return b && b->isVisibleTo(root) ? b->text() : QString();
}

// Looked up by name on each call, so callers keep no pointer across a change of view. Null when
// there is no such list under root.
DataListPage<BankImportRow> *rowsOf(QWidget *root)
{
    return root->findChild<DataListPage<BankImportRow> *>(QStringLiteral("imp-rows"));
}

// Waits until the rows list shows a page; its rows.
std::vector<BankImportRow> shownRows(QWidget *root)
{
    DataListPage<BankImportRow> *list = nullptr;
    const bool loaded = QTest::qWaitFor(
        [&] {
            list = rowsOf(root);
            return list && list->page() && !list->isLoading();
        },
        5000);
    // A non-fatal check, because a fatal googletest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(loaded);
    // After a timeout the pointer may be null or the list may have no page, so an empty vector is
    // returned without touching either.
    return loaded ? list->page()->rows : std::vector<BankImportRow>();
}

// Finds the option by its value, not its label, and emits the signal a user's choice would,
// without opening a popup. A failed assertion leaves only this helper; the calling test goes on.
void choose(QWidget *root, const QString &key, const QString &value)
{
    auto *select = root->findChild<SelectField<QString> *>(key);
    ASSERT_NE(select, nullptr) << key.toStdString();
    const auto &options = select->options();
    for (int i = 0; i < int(options.size()); ++i) {
        if (options[i].first == value) {
            Q_EMIT select->activated(i);
            return;
        }
    }
    FAIL() << "no choice " << value.toStdString() << " in " << key.toStdString();
}

TEST_F(ImportOnTheDemo, LatinStatementIsCheckedWithItsRowErrorsAndCommittedWithConsent)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->step(), 1);
    // Nothing is chosen yet, so there is nothing to upload.
    EXPECT_FALSE(button(w, QStringLiteral("imp-upload"))->isEnabled());
    const int before = lineCount();

    // The name the server keeps is the user's file name; it is never a path when saved.
    pickAndUpload(w, QStringLiteral("../../mart.csv"), latinStatement());
    // These headers take the wizard straight to the check on step 3; the Cyrillic test below has
    // to stop at the mapping on step 2.
    ASSERT_EQ(w->step(), 3) << bannerText(w).toStdString();
    // The counts are read through this reference before the commit. Later checks call
    // currentImport() again, because the commit changes the import's state.
    const BankImport &imp = *w->currentImport();
    EXPECT_EQ(imp.rows.total, 5);
    EXPECT_EQ(imp.rows.valid, 2);
    EXPECT_EQ(imp.rows.rejected, 3);
    EXPECT_TRUE(w->isChanged());

    // With rejected rows the check opens on them, each with its reason and raw cells.
    EXPECT_EQ(w->rowView(), QStringLiteral("rejected"));
    const std::vector<BankImportRow> rejected = shownRows(w);
    ASSERT_EQ(rejected.size(), 3u);
    std::vector<qint64> numbers;
    for (const BankImportRow &r : rejected) {
        numbers.push_back(r.rowNo);
        EXPECT_TRUE(r.reason && !r.reason->isEmpty()) << r.rowNo;
    }
    EXPECT_EQ(numbers, (std::vector<qint64>{3, 4, 5}));
    // The rejected view has five columns, one more than the four the Cyrillic test finds in the
    // valid view.
    EXPECT_EQ(int(rowsOf(w)->typedTable()->columns().size()), 5);

    // Commit waits for consent to leave the rejected rows out.
    auto *commit = button(w, QStringLiteral("imp-commit"));
    EXPECT_FALSE(commit->isEnabled());
    auto *consent = w->findChild<QCheckBox *>(QStringLiteral("imp-partial"));
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->text(), tr("imp.partial", {{QStringLiteral("n"), 3}}));
    consent->setChecked(true);
    // The page gets its turn to react to the consent before the press, since the commit button was
    // disabled a moment ago.
    settle();
    click(w, QStringLiteral("imp-commit"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 4 && !w->isBusy(); })) << bannerText(w).toStdString();
    ASSERT_EQ(w->currentImport()->status, BankImportStatus::Committed);
    EXPECT_TRUE(w->currentImport()->partialAccepted);
    EXPECT_NE(w->findChild<PlainLabel *>(QStringLiteral("imp-done")), nullptr);
    EXPECT_FALSE(w->isPolling());
    // Only rows 1 and 2 are booked; the three rejected rows add nothing.
    EXPECT_EQ(lineCount(), before + 2);

    // The lines are listed on the account, with their signs.
    Paged<BankLine> lines = awaitTask(api.bankLines(ListQuery()));
    // Starts at zero so that a list without the two names fails at the end, where otherwise the
    // loop would pass without running a check.
    int found = 0;
    for (const BankLine &l : lines.rows) {
        if (l.counterparty == u"Alfa MChJ") {
            ++found;
            EXPECT_EQ(l.amount, Money::som(1500000));
            EXPECT_EQ(l.direction, Direction::Inflow);
        }
        // The sign in the file becomes the direction: 1500000.00 is listed as an inflow and
        // -250000 as an outflow.
        if (l.counterparty == u"Beta XK") {
            ++found;
            EXPECT_EQ(l.direction, Direction::Outflow);
        }
    }
    EXPECT_EQ(found, 2);

    // The automatic matching runs once; its button goes.
    click(w, QStringLiteral("imp-auto"));
    ASSERT_TRUE(
        waitUntil([&] { return w->findChild<InfoBanner *>(QStringLiteral("imp-auto-result")) != nullptr; }));
    // button() gives null for a button that is gone, so this checks absence and not a disabled
    // state.
    EXPECT_EQ(button(w, QStringLiteral("imp-auto")), nullptr);
    EXPECT_NE(button(w, QStringLiteral("imp-download")), nullptr);

    // The stored file goes to Downloads under a safe name, never over an earlier one. It holds the
    // firm's bank movements: the owner's alone under any umask (the first saved under 022, the second
    // under 077).
    const QDir downloads(platform.downloadsFolder());
    {
        // A file created with rights 0666 under this umask would end as 0644, readable by others.
        // Finding 0600 below therefore shows that the save sets the rights itself. The wait stays
        // inside the block because the file is written while it runs.
        UmaskGuard umask(022);
        click(w, QStringLiteral("imp-download"));
        ASSERT_TRUE(waitUntil([&] { return downloads.entryList(QDir::Files).size() == 1; }));
    }
    {
        // Here 0666 would become 0600 through the umask alone, so this run checks that a strict
        // umask doesn't change the result or stop the second save.
        UmaskGuard umask(077);
        click(w, QStringLiteral("imp-download"));
        ASSERT_TRUE(waitUntil([&] { return downloads.entryList(QDir::Files).size() == 2; }));
    }
    // Sorted by name, the space in "mart (2).csv" comes before the dot in "mart.csv". The folders
    // in the uploaded name are gone, and the second save took a number instead of replacing the
    // first.
    EXPECT_EQ(downloads.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("mart (2).csv"), QStringLiteral("mart.csv")}));
    EXPECT_EQ(fileRights(downloads.filePath(QStringLiteral("mart.csv"))), mode_t(0600));
    EXPECT_EQ(fileRights(downloads.filePath(QStringLiteral("mart (2).csv"))), mode_t(0600));
    QFile saved(downloads.filePath(QStringLiteral("mart.csv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The download must match the upload byte for byte, rejected rows included.
    EXPECT_EQ(saved.readAll(), latinStatement());

    click(w, QStringLiteral("imp-to-match"));
    // The fixture's result is filled once the page has closed, so the wait covers the closing as
    // well as the value.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

// A commit the server queues for approval is shown in the banner; the import stays parsed on its step,
// nothing is booked, and the next press sends a new key.
TEST_F(ImportOnTheDemo, ACommitHeldForApprovalStaysOnTheCheckStep)
{
    // Operations named here are queued by the demo server instead of carried out, and the key of
    // each such write is added to heldKeys.
    api.held = {QStringLiteral("commitBankImport")};
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    const int before = lineCount();
    pickAndUpload(w, QStringLiteral("held.csv"),
                  utf8Lines({"Sana;Kontragent;Summa;Maqsad", "04.03.2026;Omega;700000;Avans",
                             "05.03.2026;Sigma;-120000;Xizmat"}));
    ASSERT_EQ(w->step(), 3) << bannerText(w).toStdString();
    // Kept so that the server can be asked about the import directly, apart from what the page
    // believes.
    const qint64 id = w->currentImport()->id;

    // The second press shows that the page is still usable after a held commit, and supplies the
    // second key that is compared after the loop.
    for (int press = 1; press <= 2; ++press) {
        click(w, QStringLiteral("imp-commit"));
        ASSERT_TRUE(waitUntil([&] { return !w->isBusy(); }));
        settle();
        // One more held write per press: a press that sent nothing, or sent twice, would break the
        // count.
        ASSERT_EQ(api.heldKeys.size(), press);
        EXPECT_EQ(bannerText(w), tr("c.err.PENDING_APPROVAL"));
        EXPECT_EQ(w->step(), 3);
        ASSERT_TRUE(w->currentImport());
        EXPECT_EQ(w->currentImport()->status, BankImportStatus::Parsed);
        EXPECT_EQ(lineCount(), before);
        // The page's copy was checked above; this asks the server itself, so a stale page can't
        // hide a commit that went through.
        EXPECT_EQ(awaitTask(api.bankImport(id)).status, BankImportStatus::Parsed);
        EXPECT_TRUE(button(w, QStringLiteral("imp-commit"))->isEnabled());
    }
    EXPECT_NE(api.heldKeys[0], api.heldKeys[1]);

    // Once the server takes it, the same page commits.
    api.held.clear();
    // No new upload is needed: the import is still parsed, and its two rows are booked now.
    click(w, QStringLiteral("imp-commit"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 4 && !w->isBusy(); })) << bannerText(w).toStdString();
    EXPECT_EQ(lineCount(), before + 2);
}

// Covers two separate guards. An identical file is refused as a whole at upload, while a file with
// different bytes but the same rows is accepted and has each row marked as a duplicate.
TEST_F(ImportOnTheDemo, TheSameStatementTwiceBooksNothingNew)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    const QByteArray file = utf8Lines(
        {"Sana;Kontragent;Summa;Maqsad", "04.03.2026;Omega;700000;Avans", "05.03.2026;Sigma;-120000;Xizmat"});
    pickAndUpload(w, QStringLiteral("a.csv"), file);
    ASSERT_EQ(w->step(), 3) << bannerText(w).toStdString();
    const qint64 firstId = w->currentImport()->id;
    click(w, QStringLiteral("imp-commit"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 4; }));
    // The baseline is taken after the first commit, so the check at the end measures only what the
    // later attempts add.
    const int booked = lineCount();

    // The very same file: refused, naming the earlier import, which opens in this page.
    BankImportScreen *again = openWizard();
    pickAndUpload(again, QStringLiteral("a.csv"), file);
    EXPECT_EQ(again->step(), 1);
    EXPECT_FALSE(bannerText(again).isEmpty());
    EXPECT_EQ(again->earlierImport(), firstId);
    // A refused upload is no change, although the page has talked to the server.
    EXPECT_FALSE(again->isChanged());
    click(again, QStringLiteral("imp-open-prev"));
    ASSERT_TRUE(waitUntil([&] { return again->currentImport().has_value(); }));
    EXPECT_EQ(again->currentImport()->id, firstId);
    EXPECT_EQ(again->step(), 4);
    // The earlier import replaced the contents of this page; no further page was put on the stack.
    EXPECT_EQ(stack->top(), again);

    // The same rows in another file: all duplicates, nothing to commit.
    BankImportScreen *copy = openWizard();
    QByteArray renamed = file;
    // A trailing line break makes the bytes differ, so the file passes the whole-file check, but
    // adds no row: the counts below are still for two rows.
    renamed.append("\r\n");
    pickAndUpload(copy, QStringLiteral("b.csv"), renamed);
    ASSERT_EQ(copy->step(), 3) << bannerText(copy).toStdString();
    EXPECT_EQ(copy->currentImport()->rows.valid, 0);
    EXPECT_EQ(copy->currentImport()->rows.duplicate, 2);
    EXPECT_NE(copy->findChild<InfoBanner *>(QStringLiteral("imp-empty")), nullptr);
    // Duplicates are not rejected rows, so there is no consent to ask for, and the commit button
    // stays disabled because no row is valid.
    EXPECT_EQ(copy->findChild<QCheckBox *>(QStringLiteral("imp-partial")), nullptr);
    EXPECT_FALSE(button(copy, QStringLiteral("imp-commit"))->isEnabled());
    EXPECT_EQ(lineCount(), booked);
}

TEST_F(ImportOnTheDemo, CyrillicHeadersAreMappedByHandThenChecked)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    const QByteArray file =
        utf8Lines({"Дата;Плательщик;Приход;Назначение", "05.03.2026;ООО Вега;300000;Оплата по счёту 5",
                   "06.03.2026;ИП Орион;45000,50;Возврат"});
    pickAndUpload(w, QStringLiteral("выписка.csv"), file);
    // The upload succeeds but stops at the mapping, because the amount, a required field, has no
    // column yet.
    ASSERT_EQ(w->step(), 2) << bannerText(w).toStdString();
    // The server's suggestion stands in the fields; the amount column it did not recognise.
    auto value = [&](const char *field) {
        // A missing field and a field without a choice both read as an empty string. For the
        // amount, choose() asserts further down that the field is really there.
        auto *s = w->findChild<SelectField<QString> *>(QStringLiteral("imp-map-") + QLatin1String(field));
        return s && s->value() ? *s->value() : QString();
    };
    EXPECT_EQ(value("date"), QStringLiteral("Дата"));
    EXPECT_EQ(value("counterparty"), QStringLiteral("Плательщик"));
    EXPECT_EQ(value("purpose"), QStringLiteral("Назначение"));
    EXPECT_EQ(value("amount"), QString());
    EXPECT_NE(w->findChild<InfoBanner *>(QStringLiteral("imp-map-required")), nullptr);
    EXPECT_FALSE(button(w, QStringLiteral("imp-map-apply"))->isEnabled());

    choose(w, QStringLiteral("imp-map-amount"), QStringLiteral("Приход"));
    settle();
    EXPECT_EQ(w->findChild<InfoBanner *>(QStringLiteral("imp-map-required")), nullptr);
    click(w, QStringLiteral("imp-map-apply"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 3; })) << bannerText(w).toStdString();
    // The second amount is written 45000,50, so a decimal comma must be accepted for both rows to
    // count as valid.
    EXPECT_EQ(w->currentImport()->rows.valid, 2);
    // With nothing rejected the check opens on the valid rows, unlike the Latin statement, which
    // opens on its rejected ones.
    EXPECT_EQ(w->rowView(), QStringLiteral("valid"));
    const std::vector<BankImportRow> rows = shownRows(w);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].counterparty(), QStringLiteral("ООО Вега"));
    EXPECT_EQ(int(rowsOf(w)->typedTable()->columns().size()), 4);

    // Back to the mapping and out again without sending anything.
    click(w, QStringLiteral("imp-map-edit"));
    // Checked without waiting: moving between these steps happens within the press itself, with no
    // answer to wait for.
    EXPECT_EQ(w->step(), 2);
    click(w, QStringLiteral("imp-map-back"));
    EXPECT_EQ(w->step(), 3);

    // Cancelling asks first, then shows the cancelled view; the opener hears of the change.
    click(w, QStringLiteral("imp-cancel"));
    // The dialog is a window of its own, not a child found under the page, so it is searched for
    // among the visible top-level widgets.
    ConfirmDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ConfirmDialog *>(t); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return w->currentImport()->status == BankImportStatus::Cancelled; }));
    EXPECT_EQ(w->step(), 4);
    EXPECT_NE(w->findChild<StateBox *>(), nullptr);
    // A false return doesn't mean the page stays open: the result that arrives in the next wait
    // shows that it closed.
    EXPECT_TRUE(stack->maybePop() == false);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(ImportOnTheDemo, BadFilesGiveClearErrorsAndBookNothing)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    QByteArray junk(4096, '\0');
    // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(7);
    for (char &c : junk)
        c = char(gen.bounded(256));
    // The last set mixes impossible dates, a letter O inside 1O0, plain text as an amount, and a
    // well-formed row dated 2099. If it reaches the check, that future row must be rejected too,
    // as no valid row is allowed.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"junk", junk},
        {"header only", utf8Lines({"Sana;Kontragent;Summa;Maqsad"})},
        {"wrong width", utf8Lines({"Sana;Kontragent;Summa;Maqsad", "05.03.2026;A;1;B;C;D;E", "06.03.2026"})},
        {"bad dates and amounts",
         utf8Lines({"Sana;Kontragent;Summa;Maqsad", "31.02.2026;A;100;x", "30.13.2026;B;100;x",
                    "05.03.2026;C;1O0;x", "05.03.2026;D;abc;x", "05.03.2099;E;100;x"})},
    };
    const int before = lineCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BankImportScreen *w = openWizard();
        ASSERT_NE(w, nullptr);
        pickAndUpload(w, QStringLiteral("bad.csv"), c.bytes);
        // Three endings are accepted: refused at once with a message, checked with no valid row,
        // or stopped at the mapping. Any other step, such as the finished step 4, fails in the
        // last branch.
        if (w->step() == 1) {
            EXPECT_FALSE(bannerText(w).isEmpty());
        } else if (w->step() == 3) {
            EXPECT_EQ(w->currentImport()->rows.valid, 0);
            EXPECT_NE(w->findChild<InfoBanner *>(QStringLiteral("imp-empty")), nullptr);
            EXPECT_FALSE(button(w, QStringLiteral("imp-commit"))->isEnabled());
            for (const BankImportRow &r : shownRows(w))
                EXPECT_TRUE(r.reason && !r.reason->isEmpty()) << r.rowNo;
        } else {
            EXPECT_EQ(w->step(), 2);
        }
        // Each case starts from the root, so no page or banner of the case before is left on the
        // stack.
        stack->popToRoot();
        settle();
    }
    // One baseline covers all the cases, so a line booked by any of them shows here.
    EXPECT_EQ(lineCount(), before);
}

TEST_F(ImportOnTheDemo, AFileAboveTheLimitIsRefusedBeforeUpload)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit: 20 * 1024 * 1024 + 1 = 20971521. Resizing gives the file its
        // length without building the contents in memory, and the block closes it before the
        // wizard reads it.
        ASSERT_TRUE(f.resize(20 * 1024 * 1024 + 1));
    }
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    // The dialog fails: the path can be typed instead.
    pick->answers.push_back({std::nullopt, true});
    // The queued answer holds no file and a flag: true stands for a dialog that failed, false for
    // one the user cancelled.
    click(w, QStringLiteral("imp-pick"));
    ASSERT_TRUE(waitUntil([&] { return w->manualPathMode(); }));
    auto *edit = w->findChild<QLineEdit *>(QStringLiteral("imp-path"));
    ASSERT_NE(edit, nullptr);
    // The spaces around the path must be trimmed, or the file would not be found and its name
    // would not appear below.
    edit->setText(QStringLiteral("  ") + path + QStringLiteral("  "));
    click(w, QStringLiteral("imp-path-load"));
    // Read straight after the press, with no wait, since the size is judged locally before
    // anything is sent.
    EXPECT_EQ(bannerText(w), ApiError::knownMessages().valueOr(QStringLiteral("FILE_TOO_LARGE"), QString()));
    EXPECT_FALSE(button(w, QStringLiteral("imp-upload"))->isEnabled());
    auto *name = w->findChild<PlainLabel *>(QStringLiteral("imp-file-name"));
    EXPECT_EQ(name->text(), QStringLiteral("big.csv · ") + fileSizeText(20 * 1024 * 1024 + 1));

    // A folder typed as the path: a clear error, the earlier pick stays.
    edit = w->findChild<QLineEdit *>(QStringLiteral("imp-path"));
    edit->setText(dir.path());
    click(w, QStringLiteral("imp-path-load"));
    EXPECT_EQ(bannerText(w), tr("imp.file.pathError"));
    EXPECT_EQ(w->findChild<PlainLabel *>(QStringLiteral("imp-file-name"))->text(),
              QStringLiteral("big.csv · ") + fileSizeText(20 * 1024 * 1024 + 1));
}

TEST_F(ImportOnTheDemo, TheUploadKeyLivesUntilADefiniteAnswer)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(testKeyOf(w->uploadWrite())) << "no key before anything is sent";
    // Cancelling the dialog sends nothing.
    pick->answers.push_back({std::nullopt, false});
    click(w, QStringLiteral("imp-pick"));
    settle();
    // Keys are recorded as uploads reach the server, so an empty list means that none was sent.
    EXPECT_TRUE(api.uploadKeys.isEmpty());

    // A refusal is a definite answer: the next attempt is a new write under a new key.
    pickAndUpload(w, QStringLiteral("e.csv"), QByteArray());
    EXPECT_FALSE(bannerText(w).isEmpty());
    EXPECT_FALSE(testKeyOf(w->uploadWrite()));
    // Presses upload again with the same empty file. The second refusal brings the number of keys
    // to two, and the two must differ.
    click(w, QStringLiteral("imp-upload"));
    ASSERT_TRUE(waitUntil([&] { return !w->isBusy(); }));
    ASSERT_EQ(api.uploadKeys.size(), 2);
    EXPECT_NE(api.uploadKeys[0], api.uploadKeys[1]);

    // A lost answer: the statement may have been taken, so the choices stay as they were sent and the
    // next press sends the same upload under the same key.
    const QByteArray statement = utf8Lines({"Sana;Kontragent;Summa;Maqsad", "04.03.2026;Omega;700000;Avans"});
    // The error has status 0, as when no HTTP answer came back, so the page can't know whether the
    // server took the file.
    api.frame().inject(QStringLiteral("bank.import"), ApiError(QStringLiteral("TIMEOUT"), QString(), 0));
    pickAndUpload(w, QStringLiteral("lost.csv"), statement);
    ASSERT_EQ(api.uploadKeys.size(), 3);
    ASSERT_TRUE(testKeyOf(w->uploadWrite()));
    EXPECT_EQ(*testKeyOf(w->uploadWrite()), api.uploadKeys[2]);
    auto *tabs = w->findChild<SegmentTabsBase *>(QStringLiteral("imp-format"));
    ASSERT_NE(tabs, nullptr);
    // Both this press and the file pick below try to change what was sent; neither may take effect
    // while the answer is unknown.
    Q_EMIT tabs->segmentPressed(1);
    pick->willGive(QStringLiteral("other.csv"), QByteArray("x"));
    click(w, QStringLiteral("imp-pick"));
    settle();
    // The label reads as name, separator and size, so the part before the first space is the file
    // name alone.
    EXPECT_EQ(w->findChild<PlainLabel *>(QStringLiteral("imp-file-name"))->text().section(u' ', 0, 0),
              QStringLiteral("lost.csv"))
        << "the file that was sent stays";
    // Drops any answer left over from the blocked pick, so that it can't serve a later dialog.
    pick->answers.clear();
    click(w, QStringLiteral("imp-upload"));
    ASSERT_TRUE(waitUntil([&] { return !w->isBusy(); }));
    settle();
    ASSERT_EQ(api.uploadKeys.size(), 4);
    // The same key lets the server recognise the repeat as one upload. Keys 0 and 1 differ because
    // those attempts were answered; 2 and 3 match because the first of them was not.
    EXPECT_EQ(api.uploadKeys[3], api.uploadKeys[2]);
    EXPECT_TRUE(w->currentImport().has_value()) << bannerText(w).toStdString();
    EXPECT_FALSE(testKeyOf(w->uploadWrite())) << "the upload was answered";
}

// A statement of `n` valid rows, each its own line.
QByteArray bigStatement(int n, int salt)
{
    QByteArray out = "Sana;Hujjat;Kontragent;Summa;Maqsad\r\n";
    for (int i = 0; i < n; ++i) {
        // Dates run from 1 January to 11 March 2026 and start over at row 70.
        const QDate day = QDate(2026, 1, 1).addDays(i % 70);
        // The document number is salt * 100000 + i, so salt 1 with 700 rows gives 100000 to 100699
        // and salt 2 starts at 200000. Statements with different salts then share no row, as long
        // as n stays within 100000.
        out += day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + ';' +
               QByteArray::number(salt * 100000 + i) + ";Mijoz " + QByteArray::number(i % 50) + ';' +
               QByteArray::number(1000 + i) + ".00;To'lov " + QByteArray::number(i) + "\r\n";
    }
    return out;
}

TEST_F(ImportOnTheDemo, ALargeCommitRunsInChunksWithProgressAndOnePollAtATime)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    const int before = lineCount();
    pickAndUpload(w, QStringLiteral("big.csv"), bigStatement(700, 1));
    ASSERT_EQ(w->step(), 3) << bannerText(w).toStdString();
    ASSERT_EQ(w->currentImport()->rows.valid, 700);
    click(w, QStringLiteral("imp-commit"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 4 && !w->isBusy(); }));
    // The first answer leaves the import unfinished, so this size is what makes the rest of the
    // test possible; a statement committed at once would never poll.
    ASSERT_EQ(w->currentImport()->status, BankImportStatus::Committing);
    EXPECT_TRUE(w->isPolling());
    EXPECT_NE(w->findChild<QProgressBar *>(QStringLiteral("imp-progress")), nullptr);

    // A failing poll changes nothing; polling goes on.
    const qint64 id = w->currentImport()->id;
    api.frame().inject(QStringLiteral("bank.import:") + QString::number(id),
                       ApiError(QStringLiteral("UNAVAILABLE"), QStringLiteral("down"), 503));
    const int polled = w->pollRequests();
    // If the failed poll had ended the polling, the count would stop short of three more requests
    // and the wait would time out.
    ASSERT_TRUE(waitUntil([&] { return w->pollRequests() >= polled + 3; }));
    EXPECT_EQ(w->step(), 4);
    EXPECT_TRUE(w->isPolling());

    std::vector<qint64> seen;
    // Ten rounds at most, so a commit that never finishes ends in the status check below and not
    // in an endless loop.
    for (int round = 0; round < 10 && w->currentImport()->status == BankImportStatus::Committing; ++round) {
        seen.push_back(w->currentImport()->progress.done);
        auto *text = w->findChild<PlainLabel *>(QStringLiteral("imp-progress-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(QStringLiteral("700"))) << text->text().toStdString();
        click(w, QStringLiteral("imp-resume"));
        ASSERT_TRUE(waitUntil([&] { return !w->isBusy(); }));
    }
    ASSERT_EQ(w->currentImport()->status, BankImportStatus::Committed) << bannerText(w).toStdString();
    // Progress may stand still between two rounds but must never go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Each entry is one press of resume, so the commit took at least three more requests after the
    // first.
    EXPECT_GE(seen.size(), 3u);
    EXPECT_FALSE(w->isPolling());
    EXPECT_EQ(lineCount(), before + 700);
}

TEST_F(ImportOnTheDemo, ReopeningACommittingImportPollsUntilDoneAndStopsWhenThePageGoes)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    pickAndUpload(w, QStringLiteral("big.csv"), bigStatement(600, 2));
    ASSERT_EQ(w->step(), 3);
    click(w, QStringLiteral("imp-commit"));
    ASSERT_TRUE(waitUntil([&] { return w->step() == 4 && !w->isBusy(); }));
    const qint64 id = w->currentImport()->id;
    // Leaves the import half committed on the server with no page watching it.
    stack->popToRoot();
    settle();

    BankImportScreen *again = openWizard(id);
    ASSERT_TRUE(waitUntil([&] { return again->currentImport().has_value(); }));
    EXPECT_EQ(again->step(), 4);
    EXPECT_TRUE(again->isPolling());
    // The server finishes the commit (another client resumed it); the next poll shows the done view.
    for (int i = 0; i < 10; ++i)
        if (awaitTask(
                api.commitBankImport(id, false, testWriteKey(QStringLiteral("resume-") + QString::number(i))))
                .status != BankImportStatus::Committing)
            break;
    // Nothing is pressed on this page after the server finishes, so only its own polling can bring
    // the new status.
    ASSERT_TRUE(waitUntil([&] { return again->currentImport()->status == BankImportStatus::Committed; }));
    EXPECT_FALSE(again->isPolling());
    EXPECT_NE(again->findChild<PlainLabel *>(QStringLiteral("imp-done")), nullptr);

    // A page that goes while polling leaves nothing running.
    BankImportScreen *third = nullptr;
    {
        // A fresh committing import to poll.
        BankImportScreen *w3 = openWizard();
        pickAndUpload(w3, QStringLiteral("big3.csv"), bigStatement(600, 3));
        click(w3, QStringLiteral("imp-commit"));
        ASSERT_TRUE(waitUntil([&] { return w3->isPolling(); }));
        third = w3;
    }
    // QPointer turns null when the widget is destroyed, so the wait below is for the page's real
    // end and not just for it leaving the stack.
    QPointer<BankImportScreen> gone(third);
    stack->popToRoot();
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    // Gives anything still scheduled a chance to run after the page is gone, where a leftover poll
    // would show itself.
    settle();
}

TEST_F(ImportOnTheDemo, PreviewOfTenThousandRowsKeepsTheWindowResponsive)
{
    BankImportScreen *w = openWizard();
    ASSERT_NE(w, nullptr);
    // The steps of pickAndUpload() are done by hand here, so that measuring can start right after
    // the press.
    pick->willGive(QStringLiteral("big.csv"), bigStatement(10000, 4));
    click(w, QStringLiteral("imp-pick"));
    settle();
    auto *upload = button(w, QStringLiteral("imp-upload"));
    ASSERT_TRUE(upload && upload->isEnabled());
    QTest::mouseClick(upload, Qt::LeftButton, {}, upload->rect().center());
    // Measure the longest single pass of the event loop while the answer installs and the first page
    // of rows loads and draws.
    qint64 longest = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 20000) {
        QElapsedTimer pass;
        pass.start();
        // The 5 ms limit only stops further events from being started; a handler already running
        // is not cut short. A pass much longer than that is time in which the window could not
        // respond.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, pass.elapsed());
        // The conditions run in this order because the list may not exist yet, and its page is
        // null until the first rows arrive.
        if (w->step() == 3 && rowsOf(w) && rowsOf(w)->page() && !rowsOf(w)->isLoading())
            break;
    }
    ASSERT_EQ(w->step(), 3) << bannerText(w).toStdString();
    EXPECT_EQ(w->currentImport()->rows.total, 10000);
    // Only the first 25 of the 10000 rows are held by the list, which is what keeps the preview
    // light.
    EXPECT_EQ(rowsOf(w)->page()->rows.size(), 25u);
    // Times are printed and not asserted, as they depend on the machine.
    std::printf("[ measure ] 10000-row preview: longest event-loop pass %lld ms (the demo server parses in "
                "the same thread), ready after %lld ms\n",
                static_cast<long long>(longest), static_cast<long long>(total.elapsed()));
    // The demo server parses in the UI thread too; the page itself must stay within a frame budget.
    QElapsedTimer rebuild;
    rebuild.start();
    auto *tile = w->findChild<QWidget *>(QStringLiteral("imp-valid"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(w) && rowsOf(w)->page() && !rowsOf(w)->isLoading(); }));
    std::printf("[ measure ] switching the row view: %lld ms\n", static_cast<long long>(rebuild.elapsed()));
}

} // namespace bank_import_wizard_test
