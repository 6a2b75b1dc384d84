// The demo's statement imports end to end: upload, mapping, commit (at once and in chunks), cancel,
// the reads, the refusals, and files that must never become bank lines.
#include "api/demo/demo_statements.h"
#include "api/models/bank_import.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <malloc.h>

#include <cstdio>

namespace bank_import_test {

using namespace orv;
using namespace orv::test;

// Today is 18 March 2026; account 3's number is the one its masked form ends with.
const char *const kMainAccount = "20208000900115804417";

// Builds a statement of `count` rows, all on 10 March 2026, whose amounts rise by one: rowsFile(3)
// gives 1000, 1001 and 1002 with the purposes "row 0" to "row 2". The rows of one file thus differ
// from each other, and two calls with the same arguments give the same bytes, which the duplicate
// tests rely on.
QByteArray rowsFile(int count, int firstAmount = 1000, const char *header = "Sana;Summa;Maqsad")
{
    QByteArray out = QByteArray(header) + '\n';
    for (int i = 0; i < count; ++i)
        out += "10.03.2026;" + QByteArray::number(firstAmount + i) + ";row " + QByteArray::number(i) + '\n';
    return out;
}

// The codes keep the order in which the import lists its issues, so comparing with an expected
// vector checks the order as well as the content.
std::vector<QString> issueCodes(const BankImport &imp)
{
    std::vector<QString> codes;
    for (const ImportIssue &issue : imp.validation.issues)
        codes.push_back(issue.code);
    return codes;
}

// The helpers send each command under a fresh key, so two calls are two separate commands even
// when their arguments are equal. A test of a repeated command has to call the api itself with one
// key used twice. What was booked is counted in the demo's stored lines, not taken from the
// answers.
class BankImports : public DemoTest
{
protected:
    // The counter starts again in each test, since every test gets its own fixture object: the
    // first key is "k-1".
    QString key() { return QStringLiteral("k-") + QString::number(++m_keys); }

    BankImport upload(const QByteArray &bytes, qint64 account = 3, const QString &name = QStringLiteral("v.csv"),
                      const QString &format = QStringLiteral("csv"))
    {
        return awaitTask(api.createBankImport(account, bytes, name, format, testWriteKey(key())));
    }
    ApiError uploadRefusal(const QByteArray &bytes, qint64 account = 3, const QString &name = QStringLiteral("v.csv"),
                           const QString &format = QStringLiteral("csv"))
    {
        return refusal(api.createBankImport(account, bytes, name, format, testWriteKey(key())));
    }
    // `partial` is the user's consent to book a statement despite rejected rows or balances that
    // do not add up. It is off by default, so a plain commit(id) also shows that no consent was
    // needed.
    BankImport commit(qint64 id, bool partial = false)
    {
        return awaitTask(api.commitBankImport(id, partial, testWriteKey(key())));
    }
    ApiError commitRefusal(qint64 id, bool partial = false)
    {
        return refusal(api.commitBankImport(id, partial, testWriteKey(key())));
    }
    // A booked line carries the id of its import, so this counts what one import has added,
    // whatever other imports booked before or in between.
    std::size_t linesOf(qint64 importId)
    {
        std::size_t n = 0;
        for (const DemoBankLine &line : frame().closing.lines)
            n += line.importId == importId ? 1 : 0;
        return n;
    }
    // A request goes out before the stored lines are read, so whatever the demo puts in its store
    // on a first request is already in the count and is not mistaken later for lines of the test.
    std::size_t allLines()
    {
        awaitTask(api.bankImports(ListQuery()));
        return frame().closing.lines.size();
    }

private:
    int m_keys = 0;
};

TEST_F(BankImports, StatementWithBalancesIsImportedMappedAndCommitted)
{
    // The declared balances fit the two rows: 1 000 000 + 300 000 - 100 000 = 1 200 000. Two cells
    // are quoted because they contain the separator itself; a reader that split on every semicolon
    // would shift the columns after them.
    const QByteArray file = QByteArray("#account = ") + kMainAccount +
                            "\n#currency = uzs\n#opening = 1 000 000,00\n#closing = 1 200 000,00\n"
                            "#from = 01.03.2026\n#to = 17.03.2026\n"
                            "Kun;Hujjat;Kontragent;Kirim;Chiqim;Maqsad\n"
                            "02.03.2026;11;\"Aziz Savdo; MChJ\";300 000,00;;\"toʻlov; 12\"\n"
                            "03.03.2026;12;Bank;;100 000,00;Komissiya\n";
    const BankImport uploaded = upload(file);
    // The demo already holds an import 41, so the first upload gets 42.
    EXPECT_EQ(uploaded.id, 42);
    // The date column is headed "Kun", which is not recognised without help; files headed "Sana"
    // are read with no mapping at all.
    EXPECT_EQ(uploaded.status, BankImportStatus::NeedsMapping);
    // No row is read yet, so the declared balances do not add up either.
    EXPECT_EQ(issueCodes(uploaded), (std::vector<QString>{"MAPPING_REQUIRED", "BALANCE_MISMATCH"}));
    ASSERT_EQ(uploaded.sample.size(), 2u);
    // The quotes are gone and the semicolon inside them is kept, so the name is still one cell,
    // the third.
    EXPECT_EQ(uploaded.sample[0].cells.at(2), QStringLiteral("Aziz Savdo; MChJ"));

    // The mapping goes from a field to the heading of its column. An empty heading says that the
    // file has no such column, which is allowed for the currency but not for the date.
    OrderedMap<QString> columns{{"date", "Kun"},         {"credit", "Kirim"},   {"debit", "Chiqim"},
                                {"purpose", "Maqsad"},   {"counterparty", "Kontragent"},
                                {"doc_number", "Hujjat"}, {"currency", ""}};
    // Setting the mapping reads the rows and runs the checks again, so both issues of the upload
    // disappear without another upload.
    const BankImport mapped =
        awaitTask(api.updateBankImportMapping(uploaded.id, columns, testWriteKey(key()), Json::object()));
    EXPECT_EQ(mapped.status, BankImportStatus::Parsed);
    EXPECT_EQ(mapped.rows.valid, 2);
    EXPECT_EQ(mapped.validation.accountMatch, true);
    EXPECT_EQ(mapped.validation.currencyOk, true);
    EXPECT_EQ(mapped.validation.balanceCheck, QStringLiteral("ok"));
    EXPECT_EQ(mapped.validation.movementsIn, Money::som(300000));
    EXPECT_EQ(mapped.validation.movementsOut, Money::som(100000));
    EXPECT_TRUE(issueCodes(mapped).empty());

    const BankImport done = commit(mapped.id);
    EXPECT_EQ(done.status, BankImportStatus::Committed);
    EXPECT_EQ(done.rows.committed, 2);
    ASSERT_EQ(linesOf(done.id), 2u);
    // Lines are appended in the order of the file, so the last two stored are this import's and
    // the one before the last is its first row. The reference stays valid because nothing is
    // booked after it is taken.
    const DemoBankLine &first = frame().closing.lines.at(frame().closing.lines.size() - 2);
    EXPECT_EQ(first.counterparty, QStringLiteral("Aziz Savdo; MChJ"));
    EXPECT_EQ(first.purpose, QStringLiteral("toʻlov; 12"));
    EXPECT_EQ(first.amount, Money::som(300000));
    EXPECT_EQ(first.direction, Direction::Inflow);
    EXPECT_EQ(first.accountId, 3);
    EXPECT_EQ(frame().closing.lines.back().direction, Direction::Outflow);
    EXPECT_EQ(first.importId, done.id);
}

// An import is stamped with the moment of its upload and of its commit, not the demo's start.
TEST_F(BankImports, AnImportCarriesTheTimesOfItsWrites)
{
    // The upload happens one hour after the start and the commit two hours after it. With three
    // different moments, a stamp taken from the wrong one cannot pass.
    const QDateTime started = frame().bootTime;
    const QByteArray file = QByteArray("#account = ") + kMainAccount +
                            "\nKun;Hujjat;Kontragent;Kirim;Chiqim;Maqsad\n"
                            "02.03.2026;11;Aziz Savdo;300 000,00;;toʻlov\n";
    clock.set(started.addSecs(3600));
    const QDateTime uploadedAt = clock.now();
    const BankImport uploaded = upload(file);
    OrderedMap<QString> columns{{"date", "Kun"},       {"credit", "Kirim"},        {"debit", "Chiqim"},
                                {"purpose", "Maqsad"}, {"counterparty", "Kontragent"}, {"doc_number", "Hujjat"}};
    awaitTask(api.updateBankImportMapping(uploaded.id, columns, testWriteKey(key()), Json::object()));
    clock.set(started.addSecs(2 * 3600));
    const QDateTime committedAt = clock.now();
    const BankImport done = commit(uploaded.id);
    ASSERT_EQ(done.status, BankImportStatus::Committed);
    ASSERT_TRUE(done.createdAt.has_value());
    // Both sides are compared as whole seconds since the epoch, so neither milliseconds nor the
    // time zone a value is expressed in matters.
    EXPECT_EQ(done.createdAt->toSecsSinceEpoch(), uploadedAt.toSecsSinceEpoch());
    // The commit time is checked in the stored import, the upload time in the answer.
    const DemoImport *kept = frame().closing.import(uploaded.id);
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(kept->committedAt.has_value());
    EXPECT_EQ(kept->committedAt->toSecsSinceEpoch(), committedAt.toSecsSinceEpoch());
}

TEST_F(BankImports, IssuesAreListedInTheirOrder)
{
    // Each part of the file raises one issue: an account ending in 9999 instead of 4417, a
    // currency other than the account's, a row whose date is "bad", the same row twice, and
    // balances that cannot meet, since 100 plus at most 100 of inflow is not 999.
    const BankImport imp = upload("#account = 12345678901234569999\n#currency = USD\n"
                                  "#opening = 100\n#closing = 999\n"
                                  "Sana;Summa\n17.03.2026;50\n17.03.2026;50\nbad;1\n");
    EXPECT_EQ(issueCodes(imp), (std::vector<QString>{"ACCOUNT_MISMATCH", "CURRENCY_MISMATCH", "REJECTED_ROWS",
                                                     "DUPLICATE_ROWS", "BALANCE_MISMATCH"}));
    // The message shows just the last four digits of the account found in the file.
    EXPECT_EQ(imp.validation.issues[0].message, QStringLiteral("Fayldagi hisob (•••• 9999) tanlangan hisobga mos emas"));
    EXPECT_EQ(imp.validation.issues[0].level, CheckLevel::Blocker);
    // Consent does not lift a blocker: the commit is refused although `partial` is true. Of the
    // two mismatches, the account's is the one reported.
    EXPECT_EQ(commitRefusal(imp.id, true).code, QStringLiteral("ACCOUNT_MISMATCH"));

    // Without metadata lines the account and the balances cannot be checked, which is reported
    // under codes of its own and not as a mismatch. The single row is rejected, so no valid row is
    // left either.
    const BankImport bare = upload("Sana;Summa\nbad;1\n");
    EXPECT_EQ(issueCodes(bare), (std::vector<QString>{"ACCOUNT_UNVERIFIED", "REJECTED_ROWS", "NO_VALID_ROWS",
                                                      "BALANCE_UNCONFIRMED"}));
}

TEST_F(BankImports, LargeStatementsCommitInChunks)
{
    // 500 rows are still booked by a single commit; one row more, as in the next statement, and
    // the commit goes in chunks.
    const BankImport atOnce = upload(rowsFile(500));
    EXPECT_EQ(commit(atOnce.id).status, BankImportStatus::Committed);
    EXPECT_EQ(linesOf(atOnce.id), 500u);

    // 501 inflows of 5 000 to 5 500: 2 630 250 in all.
    const BankImport big = upload(QByteArray("#account = ") + kMainAccount +
                                  "\n#opening = 0,00\n#closing = 2 630 250,00\n" + rowsFile(501, 5000));
    EXPECT_EQ(big.validation.balanceCheck, QStringLiteral("ok"));
    EXPECT_TRUE(issueCodes(big).empty());
    // For a large statement the first commit only starts the work: the status changes and the
    // total is set, but no line is booked yet.
    const BankImport started = commit(big.id);
    EXPECT_EQ(started.status, BankImportStatus::Committing);
    EXPECT_EQ(started.progress.done, 0);
    EXPECT_EQ(started.progress.total, 501);
    EXPECT_EQ(linesOf(big.id), 0u);
    // From that moment a cancel is refused with the code of a committed import, even though there
    // are still zero lines.
    EXPECT_EQ(refusal(api.cancelBankImport(big.id, testWriteKey(key()))).code,
              QStringLiteral("IMPORT_ALREADY_COMMITTED"));

    // These are running totals. Each further commit books up to 200 rows, so the third takes the
    // remaining 101, and only then does the status become Committed.
    const std::size_t expected[] = {200, 400, 501};
    for (std::size_t i = 0; i < 3; ++i) {
        const BankImport step = commit(big.id);
        EXPECT_EQ(linesOf(big.id), expected[i]);
        EXPECT_EQ(step.rows.committed, qint64(expected[i]));
        EXPECT_EQ(step.status, i < 2 ? BankImportStatus::Committing : BankImportStatus::Committed);
    }
    // Once the last chunk is in, one more commit is an error and not a silent success.
    EXPECT_EQ(commitRefusal(big.id).code, QStringLiteral("IMPORT_ALREADY_COMMITTED"));

    // The same key answers again without committing anything.
    const BankImport other = upload(rowsFile(3, 90000));
    // With a new key the second commit would be refused, as just seen for the large statement.
    // With the same key it gets the answer of the first, and the import still has three lines.
    const QString once = key();
    awaitTask(api.commitBankImport(other.id, false, testWriteKey(once)));
    const BankImport replay = awaitTask(api.commitBankImport(other.id, false, testWriteKey(once)));
    EXPECT_EQ(replay.status, BankImportStatus::Committed);
    EXPECT_EQ(linesOf(other.id), 3u);
}

TEST_F(BankImports, TheSameStatementNeverBooksTwice)
{
    // Two checks stand in the way of double booking: one compares whole files for the same
    // account, the other compares rows with the lines already booked.
    const QByteArray file = rowsFile(4);
    const BankImport first = upload(file);
    commit(first.id);
    const std::size_t lines = allLines();

    // The same bytes are refused at upload, and the details name the earlier import so that the
    // reader can be led to it.
    const ApiError again = uploadRefusal(file);
    EXPECT_EQ(again.code, QStringLiteral("DUPLICATE_FILE"));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.details.value("import_id", 0), first.id);

    // The same rows in another file are duplicates of the committed lines.
    const BankImport copy = upload("# exported again\n" + file);
    EXPECT_EQ(copy.rows.duplicate, 4);
    EXPECT_EQ(commitRefusal(copy.id, true).code, QStringLiteral("NOTHING_TO_COMMIT"));
    EXPECT_EQ(allLines(), lines);

    // To the other account the same file is another statement.
    EXPECT_EQ(upload(file, 4).status, BankImportStatus::Parsed);
}

// Two statements that overlap, both read before either commits: the second commit books only what
// the first did not.
TEST_F(BankImports, OverlappingStatementsReadBeforeEitherCommits)
{
    // The first file holds the amounts 1000, 1001 and 1002. The second repeats its last row and
    // adds one of 777, and the third repeats all three. Nothing is booked when they are read, so
    // every row counts as valid at that point.
    const BankImport a = upload(rowsFile(3));
    const BankImport b = upload("Sana;Summa;Maqsad\n10.03.2026;1002;row 2\n11.03.2026;777;new\n");
    const BankImport c = upload("# same rows\n" + rowsFile(3));
    EXPECT_EQ(b.rows.valid, 2);
    EXPECT_EQ(c.rows.valid, 3);

    commit(a.id);
    // The commit compares the rows with the booked lines once more and does not rely on what the
    // upload found. The row of 1002 has become a duplicate and only the 777 is booked. No consent
    // is needed for that.
    const BankImport bDone = commit(b.id);
    EXPECT_EQ(linesOf(b.id), 1u);
    EXPECT_EQ(bDone.rows.duplicate, 1);
    EXPECT_EQ(bDone.status, BankImportStatus::Committed);

    // All three rows are booked by now, so the commit is refused instead of ending with zero
    // lines, and the import keeps the status it had.
    const ApiError nothing = commitRefusal(c.id, true);
    EXPECT_EQ(nothing.code, QStringLiteral("NOTHING_TO_COMMIT"));
    EXPECT_EQ(nothing.details.at("rows").value("duplicate", 0), 3);
    EXPECT_EQ(linesOf(c.id), 0u);
    EXPECT_EQ(awaitTask(api.bankImport(c.id)).status, BankImportStatus::Parsed);
}

// A statement committed in chunks meets rows another statement booked between two chunks.
TEST_F(BankImports, ChunksSkipRowsBookedMeanwhile)
{
    // The 600 rows have the amounts 1000 to 1599. The first commit just starts the chunks, so the
    // rows of 1598 and 1599 are still free when the short statement is read and booked.
    const BankImport big = upload(rowsFile(600));
    commit(big.id);
    const BankImport tail = upload("Sana;Summa;Maqsad\n10.03.2026;1598;row 598\n10.03.2026;1599;row 599\n");
    ASSERT_EQ(tail.rows.valid, 2);
    commit(tail.id);
    // The three chunks book 200, 200 and 198 rows. The last one leaves out the two that the other
    // statement booked, and still completes the import.
    commit(big.id);
    commit(big.id);
    const BankImport last = commit(big.id);
    EXPECT_EQ(last.status, BankImportStatus::Committed);
    EXPECT_EQ(linesOf(big.id), 598u);
    EXPECT_EQ(last.rows.duplicate, 2);
    // The progress counts booked rows, so a finished import can end below its 600 rows.
    EXPECT_EQ(last.progress.done, 598);
}

TEST_F(BankImports, RefusalsOfUploadMappingCommitAndCancel)
{
    EXPECT_EQ(uploadRefusal(rowsFile(1), 5).code, QStringLiteral("ACCOUNT_NOT_FOUND"));
    EXPECT_EQ(uploadRefusal(QByteArray()).code, QStringLiteral("FILE_EMPTY"));
    // The format name must match exactly: "CSV" in capitals is refused, and the error is attached
    // to the file field. A file name ending in .pdf is refused as well, even when the format given
    // is valid.
    const ApiError caps = uploadRefusal(rowsFile(1), 3, QStringLiteral("v.csv"), QStringLiteral("CSV"));
    EXPECT_EQ(caps.code, QStringLiteral("IMPORT_FORMAT_UNSUPPORTED"));
    EXPECT_EQ(fieldErrors(caps, QStringLiteral("file")), QStringList{QStringLiteral("Faqat CSV, 1C yoki XLSX")});
    EXPECT_EQ(uploadRefusal(rowsFile(1), 3, QStringLiteral("v.pdf")).code, QStringLiteral("IMPORT_FORMAT_UNSUPPORTED"));

    // With "auto" the format follows from the ending of the name, whatever its case: .TXT is taken
    // as 1C. The upload itself succeeds and leaves an import with the status Failed and an
    // explanation, which cannot be committed.
    const BankImport oneC = upload(rowsFile(1), 3, QStringLiteral("statement.TXT"), QStringLiteral("auto"));
    EXPECT_EQ(oneC.format, QStringLiteral("1c"));
    EXPECT_EQ(oneC.status, BankImportStatus::Failed);
    EXPECT_EQ(oneC.error, QStringLiteral("Namuna rejimida faqat CSV oʻqiladi (1C/XLSX — haqiqiy serverda)"));
    EXPECT_EQ(commitRefusal(oneC.id).code, QStringLiteral("IMPORT_NOT_COMMITTABLE"));
    // An explicit "csv" wins over the ending .xlsx, so the content is read as CSV.
    EXPECT_EQ(upload(rowsFile(2), 3, QStringLiteral("x.xlsx")).status, BankImportStatus::Parsed);

    const BankImport unmapped = upload("Kun;Pul\n17.03.2026;5\n");
    EXPECT_EQ(commitRefusal(unmapped.id).code, QStringLiteral("IMPORT_NOT_COMMITTABLE"));
    // An unknown field is refused even when its column is left empty, and the message names it.
    const ApiError unknown = refusal(api.updateBankImportMapping(
        unmapped.id, OrderedMap<QString>{{"date", "Kun"}, {"amount", "Pul"}, {"colour", ""}},
        testWriteKey(key()), Json::object()));
    EXPECT_EQ(unknown.message, QStringLiteral("Nomaʼlum maydon: colour"));
    // An empty heading for the date counts as no date column. Neither refused mapping changes the
    // import, which still waits for one.
    const ApiError emptyDate =
        refusal(api.updateBankImportMapping(unmapped.id, OrderedMap<QString>{{"date", ""}, {"amount", "Pul"}},
                                            testWriteKey(key()), Json::object()));
    EXPECT_EQ(emptyDate.message, QStringLiteral("Sana va summa (yoki kirim/chiqim) ustunlari majburiy"));
    EXPECT_EQ(awaitTask(api.bankImport(unmapped.id)).status, BankImportStatus::NeedsMapping);

    // An import that was never mapped can be cancelled. After that it can be neither cancelled
    // again nor mapped, and the two refusals have different codes.
    EXPECT_EQ(awaitTask(api.cancelBankImport(unmapped.id, testWriteKey(key()))).status,
              BankImportStatus::Cancelled);
    EXPECT_EQ(refusal(api.cancelBankImport(unmapped.id, testWriteKey(key()))).code,
              QStringLiteral("IMPORT_ALREADY_CANCELLED"));
    EXPECT_EQ(refusal(api.updateBankImportMapping(unmapped.id,
                                                  OrderedMap<QString>{{"date", "Kun"}, {"amount", "Pul"}},
                                                  testWriteKey(key()), Json::object()))
                  .code,
              QStringLiteral("IMPORT_NOT_EDITABLE"));
    // Import 41 is one the demo brings along already committed, so nothing has to be uploaded for
    // this case.
    EXPECT_EQ(refusal(api.cancelBankImport(41, testWriteKey(key()))).code,
              QStringLiteral("IMPORT_ALREADY_COMMITTED"));
}

TEST_F(BankImports, UnknownImportsAreNotFound)
{
    // Every call that takes an import's id gets the same answer for an unknown one. The other
    // arguments are well formed, so the id is the only reason to refuse.
    const qint64 id = 9999;
    for (const ApiError &e :
         {refusal(api.bankImport(id)), refusal(api.bankImportRows(id, ListQuery())),
          refusal(api.bankImportFile(id)), refusal(api.commitBankImport(id, true, testWriteKey(key()))),
          refusal(api.cancelBankImport(id, testWriteKey(key()))),
          refusal(api.updateBankImportMapping(id, OrderedMap<QString>{{"date", "a"}, {"amount", "b"}},
                                              testWriteKey(key()), Json::object()))}) {
        EXPECT_EQ(e.code, QStringLiteral("NOT_FOUND"));
        EXPECT_EQ(e.status, 404);
        EXPECT_EQ(e.message, QStringLiteral("Import topilmadi"));
    }
}

TEST_F(BankImports, RejectedRowsAndBalancesNeedConsent)
{
    // 31 February does not exist, so that row is rejected, and the second row of 60 is a
    // duplicate. Two rows can be booked, those of 50 and 60.
    const BankImport imp = upload("Sana;Summa\n17.03.2026;50\n31.02.2026;7\n17.03.2026;60\n17.03.2026;60\n");
    const ApiError refused = commitRefusal(imp.id);
    EXPECT_EQ(refused.code, QStringLiteral("PARTIAL_NOT_ACCEPTED"));
    EXPECT_EQ(refused.message,
              QStringLiteral("1 ta qator yaroqsiz — qisman importga rozilik bering yoki faylni tuzating"));
    // Only the rejected row is listed with its reason; the duplicate is skipped without asking for
    // consent.
    ASSERT_EQ(refused.details.at("rejected_rows").size(), 1u);
    EXPECT_EQ(refused.details.at("rejected_rows").at(0).value("reason_code", ""), "DATE_INVALID");
    EXPECT_EQ(linesOf(imp.id), 0u);

    const BankImport partial = commit(imp.id, true);
    EXPECT_TRUE(partial.partialAccepted);
    EXPECT_EQ(linesOf(imp.id), 2u);

    // 1 000 000 + 50 is 1 000 050, not the declared 1 000 001. All rows are valid here, so the
    // balances alone make consent necessary.
    const BankImport off = upload("#opening = 1 000 000.00\n#closing = 1 000 001.00\nSana;Summa\n16.03.2026;50\n");
    EXPECT_EQ(off.validation.balanceCheck, QStringLiteral("mismatch"));
    EXPECT_EQ(commitRefusal(off.id).message,
              QStringLiteral("Koʻchirma qoldiqlari harakatlarga mos emas — rozilik bering yoki faylni tekshiring"));
    EXPECT_EQ(commit(off.id, true).status, BankImportStatus::Committed);
}

TEST_F(BankImports, ALockedMonthStopsTheWholeCommit)
{
    // One row lies in open March and the other in locked February. Booking just the March row
    // would split the statement, so the commit is refused as a whole.
    const BankImport imp = upload("Sana;Summa\n17.03.2026;50\n27.02.2026;70\n");
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    const ApiError e = commitRefusal(imp.id);
    EXPECT_EQ(e.code, QStringLiteral("PERIOD_LOCKED"));
    EXPECT_EQ(e.details.value("what", ""), "bank_import");
    EXPECT_EQ(linesOf(imp.id), 0u);
    // The refusal leaves the import as it was read; it is neither failed nor half committed.
    EXPECT_EQ(awaitTask(api.bankImport(imp.id)).status, BankImportStatus::Parsed);
}

TEST_F(BankImports, CancelFreesTheFileAndRepeatedKeysAnswerAgain)
{
    const QByteArray file = rowsFile(2);
    const QString once = key();
    const BankImport first = awaitTask(
        api.createBankImport(3, file, QStringLiteral("v.csv"), QStringLiteral("csv"), testWriteKey(once)));
    // The repeated key is answered before the duplicate check matters: the same import comes back,
    // where a new key gets DUPLICATE_FILE.
    const BankImport replay = awaitTask(
        api.createBankImport(3, file, QStringLiteral("v.csv"), QStringLiteral("csv"), testWriteKey(once)));
    EXPECT_EQ(replay.id, first.id);
    EXPECT_EQ(uploadRefusal(file).code, QStringLiteral("DUPLICATE_FILE"));
    awaitTask(api.cancelBankImport(first.id, testWriteKey(key())));
    // After the cancel the same bytes are accepted again. The id is just one higher, so neither
    // the replay nor the refused upload used up a number.
    EXPECT_EQ(upload(file).id, first.id + 1);
}

TEST_F(BankImports, ListsRowsAndFiles)
{
    const BankImport parsed = upload(rowsFile(2));
    const BankImport unmapped = upload("Kun;Pul\n1;2\n");
    const BankImport other = upload(rowsFile(1, 7), 4);

    ListQuery both;
    // A comma in the filter means either status. The matching imports come back with the latest
    // upload first.
    both.filters.insert(QStringLiteral("status"), QStringLiteral("parsed,needs_mapping"));
    std::vector<qint64> ids;
    for (const BankImport &b : awaitTask(api.bankImports(both)).rows)
        ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<qint64>{other.id, unmapped.id, parsed.id}));

    ListQuery main;
    main.filters.insert(QStringLiteral("account"), QStringLiteral("bank:4"));
    const Paged<BankImport> fourth = awaitTask(api.bankImports(main));
    ASSERT_EQ(fourth.rows.size(), 1u);
    EXPECT_EQ(fourth.rows[0].id, other.id);

    // A negative amount becomes an outflow with a positive amount: -25,50 is stored as 2550 minor
    // units with the direction Outflow.
    const BankImport mixed = upload("Sana;Summa;Maqsad\n17.03.2026;-25,50;fee\nbad;1;x\n");
    ListQuery rejected;
    rejected.filters.insert(QStringLiteral("status"), QStringLiteral("rejected"));
    const Paged<BankImportRow> bad = awaitTask(api.bankImportRows(mixed.id, rejected));
    ASSERT_EQ(bad.rows.size(), 1u);
    // Rows are numbered from 1, without the header. A rejected row has no normalized values, but
    // its text as read is kept, so the user can see what was wrong.
    EXPECT_EQ(bad.rows[0].rowNo, 2);
    EXPECT_TRUE(bad.rows[0].normalized.empty());
    EXPECT_EQ(bad.rows[0].rawText(), QStringLiteral("Sana: bad · Summa: 1 · Maqsad: x"));
    const Paged<BankImportRow> all = awaitTask(api.bankImportRows(mixed.id, ListQuery()));
    ASSERT_EQ(all.total, 2);
    EXPECT_EQ(all.rows[0].amount(), Money::fromMinor(2550));
    EXPECT_EQ(all.rows[0].direction(), Direction::Outflow);
    EXPECT_EQ(all.rows[0].purpose(), QStringLiteral("fee"));

    // The file comes back byte for byte, including the row that was rejected.
    EXPECT_EQ(awaitTask(api.bankImportFile(mixed.id)), QByteArray("Sana;Summa;Maqsad\n17.03.2026;-25,50;fee\nbad;1;x\n"));
}

// Files that are not statements end as a refusal or as rejected rows: never a crash, a hang or a line.
TEST_F(BankImports, BadFilesNeverBecomeLines)
{
    QByteArray junk(64 * 1024, '\0');
    // The junk comes from a fixed start value, so a failure can be repeated with the same bytes.
    // The unsigned arithmetic wraps by definition, and the high byte is used because the low bits
    // of such a generator repeat after short periods.
    quint32 state = 12345;
    for (char &c : junk) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    QByteArray wide = "Sana;Summa;Maqsad\n";
    for (int row = 0; row < 50; ++row) {
        wide += "17.03.2026;100";
        for (int col = 0; col < 1000; ++col)
            wide += ";c";
        wide += '\n';
    }
    // Several cases target lenient parsing. A floating-point parser would take "1e5" and "inf", a
    // date parser could roll 31 February into March, and a reader stopping at the first nul byte
    // would see a valid amount of 1.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"binary junk", junk},
        {"header only", "Sana;Summa;Maqsad\n"},
        {"blank lines", "\n\r\n   \n"},
        {"1000 columns", wide},
        {"bad dates", "Sana;Summa\n31.02.2024;100\n2024-02-30;100\n"},
        {"bad amounts", "Sana;Summa\n17.03.2026;12abc\n17.03.2026;100.505\n17.03.2026;1e5\n17.03.2026;inf\n"},
        {"quote left open", "Sana;Summa;Maqsad\n17.03.2026;100;\"toʻlov\n12\"\n"},
        {"nul bytes", QByteArray("Sana;Summa\n17.03.2026;1") + QByteArray(2, '\0') + "00\n"},
    };
    const std::size_t before = allLines();
    for (const auto &f : files) {
        // Both outcomes are acceptable, so the upload is tried without expecting one. When it is
        // accepted, the new import is the last one in the store.
        const std::optional<ApiError> refused = errorOf(api.createBankImport(
            3, f.bytes, QStringLiteral("f.csv"), QStringLiteral("csv"), testWriteKey(key())));
        if (refused)
            continue;
        const qint64 id = frame().closing.imports.back().id;
        const BankImport imp = awaitTask(api.bankImport(id));
        EXPECT_EQ(imp.rows.valid, 0) << f.name;
        // Consent is given, so the refusal cannot be due to missing consent: there is simply
        // nothing to book.
        EXPECT_TRUE(errorOf(api.commitBankImport(id, true, testWriteKey(key()))).has_value()) << f.name;
    }
    EXPECT_EQ(allLines(), before);
}

TEST_F(BankImports, TheUploadLimitIsTwentyMegabytes)
{
    // 20 * 1024 * 1024 is 20,971,520 bytes. One byte more is refused; chopping it off below gives
    // a file of exactly the limit.
    QByteArray big(20 * 1024 * 1024 + 1, 'x');
    const ApiError e = uploadRefusal(big);
    EXPECT_EQ(e.code, QStringLiteral("FILE_TOO_LARGE"));
    EXPECT_EQ(e.status, 413);

    // Files right at the limit are read and book nothing: short lines (more rows than a statement may
    // hold), one line of separators only, one line without any separator, a date header over a million
    // empty columns (their reading time is measured in bench/demo_statement_bench.cpp).
    big.chop(1);
    QByteArray shortLines = big;
    // A line end at every 80th byte makes 20,971,520 / 80 = 262,144 lines. The file passes the
    // size check and is stopped by the number of its rows.
    for (qsizetype i = 79; i < shortLines.size(); i += 80)
        shortLines[i] = '\n';
    const ApiError tooLong = uploadRefusal(shortLines);
    EXPECT_EQ(tooLong.code, QStringLiteral("IMPORT_TOO_MANY_ROWS"));
    QByteArray separators(big.size(), ';');
    QByteArray wideRows = "Sana;Summa\n17.03.2026;5";
    // The padding brings the file back to exactly the size limit, so the row that starts like a
    // valid one is followed by some twenty million empty cells.
    wideRows += QByteArray(big.size() - wideRows.size(), ';');
    for (const QByteArray &file : {separators, big, wideRows}) {
        const std::optional<ApiError> refused = errorOf(api.createBankImport(
            3, file, QStringLiteral("big.csv"), QStringLiteral("csv"), testWriteKey(key())));
        // These files have one or two lines, so neither limit applies and the upload is accepted.
        // The commit then finds nothing to book.
        EXPECT_FALSE(refused.has_value());
        const qint64 id = frame().closing.imports.back().id;
        EXPECT_TRUE(errorOf(api.commitBankImport(id, true, testWriteKey(key()))).has_value());
        EXPECT_EQ(linesOf(id), 0u);
    }
}

// A statement holds at most 100,000 data rows: the metadata lines, the header and blank lines do not
// count. A longer file is refused before any row is kept, and leaves no import behind.
TEST_F(BankImports, MoreRowsThanAStatementHoldsAreRefused)
{
    const auto file = [](int rows, const char *head, const char *row) {
        QByteArray out(head);
        out += QByteArray(row).repeated(rows);
        return out;
    };
    // The counting function is called directly, so the rows need not be valid: a lone "1" counts
    // as a row. In the case of blank lines, 200,000 lines hold just 100,000 rows, and in the last
    // case no header ever comes, so all lines stay metadata.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool tooLong;
    } cases[] = {
        {"exactly the cap", file(100000, "Sana;Summa\n", "1\n"), false},
        {"one beyond", file(100001, "Sana;Summa\n", "1\n"), true},
        {"metadata and header not counted", file(100000, "#opening = 1\n#closing=2\n\n Sana;Summa\n", "1\n"),
         false},
        {"blank lines not counted", file(100000, "Sana;Summa\n", "1\r\n \t\r\n"), false},
        {"CR alone ends a line", file(100001, "Sana;Summa\r", "1\r"), true},
        {"metadata after the header is a row", file(100001, "Sana;Summa\n", "#x=1\n"), true},
        {"no header", file(200000, "", "#x=1\n"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(demoStatementTooLong(c.bytes), c.tooLong) << c.name;

    // Called for its request, not its result: the number of imports is then read from a store that
    // has already answered once, and the refused upload is the only thing that could change it.
    allLines();
    const std::size_t imports = frame().closing.imports.size();
    const ApiError e = uploadRefusal(file(100001, "Sana;Summa\n", "17.03.2026;5\n"));
    EXPECT_EQ(e.code, QStringLiteral("IMPORT_TOO_MANY_ROWS"));
    EXPECT_EQ(e.status, 413);
    EXPECT_EQ(frame().closing.imports.size(), imports);
    // Two million "1" lines within the size limit: refused all the same.
    EXPECT_EQ(uploadRefusal(file(2000000, "Sana;Summa\n", "1\n")).code,
              QStringLiteral("IMPORT_TOO_MANY_ROWS"));
}

// An amount longer than the largest the program shows (15 integer digits and two decimals) is no
// amount: the row is rejected, however many digits it has, and a declared balance of that length
// counts as unreadable.
TEST_F(BankImports, AmountsBeyondFifteenDigitsAreRowErrors)
{
    // The limit concerns the digits before the decimal point once leading zeros, signs and
    // grouping are set aside. The largest amount is 99,999,999,999,999,999 in minor units, which
    // fits a 64-bit integer with room to spare.
    const struct
    {
        const char *text;
        std::optional<Money> amount;
    } cases[] = {
        {"999999999999999.99", Money::fromMinor(99999999999999999LL)},
        {"-999 999 999 999 999,99", Money::fromMinor(-99999999999999999LL)},
        {"000000000000000000000001.50", Money::fromMinor(150)},
        {"1000000000000000", std::nullopt},
        {"1 000 000 000 000 000,00", std::nullopt},
        {"1,000,000,000,000,000.00", std::nullopt},
        {"+1000000000000000.5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(demoStatementAmount(QString::fromLatin1(c.text)), c.amount) << c.text;

    // The opening balance has a million digits and is treated as missing, so the check ends as
    // "unconfirmed" and not as "mismatch", although the closing balance can be read.
    QByteArray file = "#opening = " + QByteArray(1000000, '9') + "\n#closing = 5\nSana;Summa;Maqsad\n";
    file += "17.03.2026;" + QByteArray(1000000, '7') + ";long\n";
    file += "17.03.2026;5;short\n";
    file += "17.03.2026;0000000000000000000000000000000000000000000000000000000000000003;zeros\n";
    const BankImport imp = upload(file);
    EXPECT_EQ(imp.rows.total, 3);
    EXPECT_EQ(imp.rows.valid, 2);
    EXPECT_EQ(imp.rows.rejected, 1);
    EXPECT_FALSE(imp.validation.opening.has_value());
    EXPECT_EQ(imp.validation.balanceCheck, QStringLiteral("unconfirmed"));
    const DemoImport &stored = frame().closing.imports.back();
    // Stored rows are indexed from 0: the first is the one with a million sevens, the third the
    // one whose many leading zeros still leave an amount of 3.
    EXPECT_EQ(stored.rows[0].reasonCode, QStringLiteral("AMOUNT_INVALID"));
    EXPECT_EQ(stored.rows[2].amount, Money::som(3));
}

// The declared balances are read when the file is uploaded: what is kept of the metadata text
// afterwards does not change a read of the import or of the reconciliation.
TEST_F(BankImports, DeclaredBalancesAreReadOnceAtUpload)
{
    // The balances fit: 1 000 + 500 - 200 = 1 300.
    const BankImport first = upload(
        "#opening = 1 000,00\n#closing = 1 300,00\nSana;Summa;Maqsad\n10.03.2026;500;a\n10.03.2026;-200;b\n");
    ASSERT_EQ(first.validation.balanceCheck, QStringLiteral("ok"));
    DemoImport *stored = frame().closing.import(first.id);
    ASSERT_NE(stored, nullptr);
    // The stored text is spoilt on purpose. If a read parsed it again, the balances would be
    // unreadable and the check would turn from "ok" to "unconfirmed".
    stored->meta[QStringLiteral("opening")] = QStringLiteral("not an amount");
    stored->meta[QStringLiteral("closing")] = QString(100000, u'9');
    const BankImport read = awaitTask(api.bankImport(first.id));
    EXPECT_EQ(read.validation.opening, first.validation.opening);
    EXPECT_EQ(read.validation.closing, first.validation.closing);
    EXPECT_EQ(read.validation.balanceCheck, QStringLiteral("ok"));
    // The list builds its answers separately from the single read, so it is checked as well; the
    // newest import comes first.
    const Paged<BankImport> listed = awaitTask(api.bankImports(ListQuery()));
    ASSERT_FALSE(listed.rows.empty());
    EXPECT_EQ(listed.rows.front().validation.balanceCheck, QStringLiteral("ok"));
}

// What a statement keeps for its rows grows with the file's text, not with its number of cells: a
// file of rows of two hundred one-letter columns (a string and a map entry per cell would hold some
// seventy times the file) stays within a small multiple of its size.
TEST_F(BankImports, RowsKeepASmallMultipleOfTheFile)
{
    // The measurement relies on the C library's own count of bytes in use. With another allocator
    // in its place that count can stay at zero, and the test would pass without measuring
    // anything.
    if (mallinfo2().uordblks == 0)
        GTEST_SKIP() << "this allocator does not report its use";
    QByteArray header = "Sana;Summa";
    for (int c = 2; c < 200; ++c)
        header += ";c" + QByteArray::number(c);
    QByteArray row = "10.03.2026;5";
    for (int c = 2; c < 200; ++c)
        row += ";x";
    QByteArray file = header + '\n';
    // The row number is added to the last cell, so row 7 ends in "x7". A row takes a little over
    // 400 bytes, which makes a file of about 2 MB.
    for (int i = 0; i < 5000; ++i)
        file += row + QByteArray::number(i) + '\n';
    const std::size_t before = mallinfo2().uordblks;
    const BankImport imp = upload(file);
    // The answer is still alive here, so its memory is counted together with what the store keeps.
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_EQ(imp.rows.total, 5000);
    // The sizes are unsigned: without the comparison, a drop in memory use would wrap around to a
    // huge number and fail the test.
    const double multiple = double(after > before ? after - before : 0) / double(file.size());
    EXPECT_LT(multiple, 16.0) << "held " << multiple << " times the file";
    const DemoImport &stored = frame().closing.imports.back();
    // Saving memory must not cost content: a cell in the last column, which no field uses, can
    // still be read by its heading.
    EXPECT_EQ(stored.cell(stored.rows[7], QStringLiteral("c199")), QStringLiteral("x7"));
}

// Parsing and checking a statement of ten thousand rows (bench/demo_statement_reader_bench.cpp times it).
TEST_F(BankImports, TenThousandRowsAreReadAndChecked)
{
    // The days run from 1 to 28, so all dates exist in February 2026, and the amounts differ, so
    // no row is a duplicate. The headings are recognised without a mapping, and the comma inside
    // the quoted names must not be taken for a separator.
    QByteArray file = "#opening = 0\nSana;Hujjat;Kontragent;Kirim;Chiqim;Maqsad;Referens\n";
    for (int i = 0; i < 10000; ++i)
        file += QByteArray::number(1 + i % 28) + ".02.2026;" + QByteArray::number(i) + ";\"Firma " +
                QByteArray::number(i % 97) + ", MChJ\";" + QByteArray::number(1000 + i) + ",50;;toʻlov " +
                QByteArray::number(i) + ";R" + QByteArray::number(i) + '\n';
    const BankImport imp = upload(file);
    EXPECT_EQ(imp.rows.valid, 10000);
}

} // namespace bank_import_test
