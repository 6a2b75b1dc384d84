// Committed bank lines on the demo server: reading and filtering them, linking them to money records
// by hand and automatically, and undoing links.
#include "bank_line_fixture.h"
#include "demo_raw_key.h"
#include "write_keys.h"

#include <functional>

namespace bank_lines_test {

using namespace orv;
using namespace orv::test;

// Runs the bank line calls through the api and checks the answers against the lines and records
// the demo frame holds. A test first puts its own lines and money records in place, then links or
// unlinks them by a write call, and then reads the line back or looks at the stored one directly.
// A line starts at version 1 and a successful link or undo raises it by one, which is how the
// tests tell a write that happened from one that was refused or replayed. Successful calls go
// through awaitTask, expected errors through refusal.
class DemoBankLines : public BankLineTest
{
protected:
    Paged<BankLine> lines(ListQuery q) { return awaitTask(api.bankLines(std::move(q))); }

    static ListQuery filtered(std::initializer_list<std::pair<QString, QString>> filters)
    {
        ListQuery q;
        for (const auto &[k, v] : filters)
            q.filters.insert(k, v);
        return q;
    }

    // Keeps the order of the page, so comparing the result with a list of ids checks the sorting
    // as well as which lines came through.
    static std::vector<qint64> ids(const Paged<BankLine> &page)
    {
        std::vector<qint64> out;
        for (const BankLine &l : page.rows)
            out.push_back(l.id);
        return out;
    }

    // Makes a new write key on each call, so two calls are two separate writes and not a replay of
    // the first. Leaving the version out skips the version check. Tests about repeated keys or
    // refusals call the api directly.
    BankLine match(qint64 lineId, std::vector<MatchPart> parts, std::optional<qint64> version = std::nullopt)
    {
        return awaitTask(api.matchBankLine(lineId, std::move(parts), testWriteKey(key()), version));
    }
};

// The three lines share the default date, so the expected c, b, a shows that within one day the
// line added later comes first.
TEST_F(DemoBankLines, FiltersKeepTheNewestFirstAndTotalTheWholeList)
{
    const qint64 a = addLine({.account = 3, .direction = Direction::Inflow, .amount = som(100)});
    const qint64 b =
        addLine({.account = 4, .direction = Direction::Outflow, .amount = som(40), .importId = 42});
    // Linking 30 of these 70 makes c the partial line, while a and b stay unmatched. That is why
    // the two-state filter returns all three lines and the partial filter only c.
    const qint64 c = addLine({.account = 3, .direction = Direction::Inflow, .amount = som(70)});
    const MoneyRecord r = addRecord(FakeData::bank3(), som(30), {2026, 3, 10});
    match(c, {{r.id, som(30)}});

    const struct
    {
        const char *name;
        ListQuery query;
        std::vector<qint64> expected;
    } cases[] = {
        {"no filter", ListQuery(), {c, b, a}},
        {"both bank accounts", filtered({{QStringLiteral("account"), QStringLiteral("bank")}}), {c, b, a}},
        {"one bank account", filtered({{QStringLiteral("account"), QStringLiteral("bank:4")}}), {b}},
        {"a cashbox", filtered({{QStringLiteral("account"), QStringLiteral("cashbox:1")}}), {}},
        {"two states",
         filtered({{QStringLiteral("status"), QStringLiteral("partial,unmatched")}}),
         {c, b, a}},
        {"one state", filtered({{QStringLiteral("status"), QStringLiteral("partial")}}), {c}},
        {"direction", filtered({{QStringLiteral("direction"), QStringLiteral("out")}}), {b}},
        {"import", filtered({{QStringLiteral("import_id"), QStringLiteral("42")}}), {b}},
    };
    for (const auto &tc : cases)
        EXPECT_EQ(ids(lines(tc.query)), tc.expected) << tc.name;

    const Paged<BankLine> all = lines(ListQuery());
    EXPECT_EQ(all.totals.value(QStringLiteral("in")), som(170));
    EXPECT_EQ(all.totals.value(QStringLiteral("out")), som(40));
    // Left to match, money in and money out apart: a whole and c's 70 less its 30 in, b's 40 out.
    EXPECT_EQ(all.totals.value(QStringLiteral("unmatched_in")), som(100) + som(70) - som(30));
    EXPECT_EQ(all.totals.value(QStringLiteral("unmatched_out")), som(40));
    // The plain key yields a false value: what is left to match is reported per direction and not
    // as one combined sum.
    EXPECT_FALSE(all.totals.value(QStringLiteral("unmatched")));
}

TEST_F(DemoBankLines, OddPageSizesPageByTwentyFiveWithTotalsOfTheWholeList)
{
    for (int i = 0; i < 30; ++i)
        addLine({.amount = som(10)});
    // Asks for page 2 with 30 rows a page. The size falls back to 25, so the second page holds the
    // remaining 5 of the 30 lines; had 30 been accepted, the page would be empty.
    ListQuery q(2, 30);
    const Paged<BankLine> page = lines(q);
    EXPECT_EQ(page.perPage, 25);
    EXPECT_EQ(page.rows.size(), 5u);
    EXPECT_EQ(page.total, 30);
    // The page totals cover the 5 rows shown, 5 × 10 = 50, while the totals cover the whole list,
    // 30 × 10 = 300.
    EXPECT_EQ(page.pageTotals.value(QStringLiteral("in")), som(50));
    EXPECT_EQ(page.totals.value(QStringLiteral("in")), som(300));
}

TEST_F(DemoBankLines, LineCarriesItsStatementFieldsAndUndoneLinks)
{
    const qint64 id = addLine({.amount = som(100), .counterparty = QStringLiteral("Alfa MChJ")});
    const MoneyRecord r = addRecord(FakeData::bank3(), som(100), {2026, 3, 10});
    match(id, {{r.id, som(100)}});
    awaitTask(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("notoʻgʻri"), std::nullopt));

    const BankLine l = awaitTask(api.bankLine(id));
    EXPECT_EQ(l.status, BankLineStatus::Unmatched);
    EXPECT_EQ(l.matchedAmount, Money());
    EXPECT_EQ(l.account, FakeData::bank3());
    // Both fields were stored as empty strings, but they are read back differently: the external
    // id becomes no value at all, the document number stays an empty string.
    EXPECT_FALSE(l.externalId.has_value());
    EXPECT_EQ(l.docNumber, QString());
    EXPECT_EQ(l.counterparty, QStringLiteral("Alfa MChJ"));
    // One step for the link and one for its undoing: 1, then 2, then 3.
    EXPECT_EQ(l.version, 3);
    // An undone link stays in the list as history with its reason and time. It no longer counts
    // towards the matched amount, which is back to zero above.
    ASSERT_EQ(l.matches.size(), 1u);
    EXPECT_EQ(l.matches[0].paymentNumber, r.number);
    EXPECT_EQ(l.matches[0].unmatchReason, QStringLiteral("notoʻgʻri"));
    EXPECT_TRUE(l.matches[0].unmatchedAt.has_value());

    EXPECT_EQ(refusal(api.bankLine(99999)).status, 404);
}

// A link and its undoing carry the moment of their own write, not the moment the demo started.
TEST_F(DemoBankLines, ALinkAndItsUndoingCarryTheTimeOfTheirWrite)
{
    const QDateTime started = frame().bootTime;
    const qint64 id = addLine({.amount = som(100)});
    const MoneyRecord r = addRecord(FakeData::bank3(), som(100), {2026, 3, 10});
    // The clock is moved before each write, 8 minutes and then 14 hours after the start, so a time
    // taken from the start, or one shared by both writes, would fail the checks below.
    clock.set(started.addSecs(8 * 60));
    const QDateTime linked = clock.now();
    match(id, {{r.id, som(100)}});
    clock.set(started.addSecs(14 * 3600));
    const QDateTime undone = clock.now();
    awaitTask(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("notoʻgʻri"), std::nullopt));

    const BankLine l = awaitTask(api.bankLine(id));
    ASSERT_EQ(l.matches.size(), 1u);
    ASSERT_TRUE(l.matches[0].createdAt.has_value());
    ASSERT_TRUE(l.matches[0].unmatchedAt.has_value());
    // Times are compared in whole seconds, so a lost fraction of a second does not matter.
    EXPECT_EQ(l.matches[0].createdAt->toSecsSinceEpoch(), linked.toSecsSinceEpoch());
    EXPECT_EQ(l.matches[0].unmatchedAt->toSecsSinceEpoch(), undone.toSecsSinceEpoch());
}

TEST_F(DemoBankLines, LinksRecordsOfBothDirectionsUpToTheLine)
{
    const qint64 id = addLine({.amount = som(100)});
    const MoneyRecord in = addRecord(FakeData::bank3(), som(120), {2026, 3, 9});
    const MoneyRecord out = addRecord(FakeData::bank3(), som(20), {2026, 3, 11}, OperationType::OtherOut);

    // Parts are signed relative to the line: on this inflow line the incoming record counts plus
    // and the outgoing one minus, so 120 - 20 = 100 fills the line exactly, though the first part
    // alone is larger than it. The version given is the current one, so the call is accepted.
    const BankLine l = match(id, {{in.id, som(120)}, {out.id, -som(20)}}, 1);
    EXPECT_EQ(l.status, BankLineStatus::Matched);
    EXPECT_EQ(l.matchedAmount, som(100));
    EXPECT_EQ(l.unmatched(), Money());
    EXPECT_EQ(l.version, 2);
    ASSERT_EQ(l.matches.size(), 2u);
    EXPECT_EQ(l.matches[1].amount, -som(20));
    EXPECT_EQ(capacityOf(frame(), in.id), Money());
    // The link is stored as -20, but it uses up the record by its absolute value: 20 - 20 leaves
    // nothing free.
    EXPECT_EQ(capacityOf(frame(), out.id), Money());
}

TEST_F(DemoBankLines, RefusedMatchesChangeNothing)
{
    const qint64 other = addLine({.amount = som(30)});
    const qint64 id = addLine({.amount = som(100)});
    // Larger than the line on purpose: a part of 110 fits this record's 120, so the refusal in the
    // last case comes from the line's 100.
    const MoneyRecord in = addRecord(FakeData::bank3(), som(120), {2026, 3, 10});
    const MoneyRecord out = addRecord(FakeData::bank3(), som(20), {2026, 3, 10}, OperationType::OtherOut);
    const MoneyRecord half = addRecord(FakeData::bank3(), som(50), {2026, 3, 10});
    // Takes 30 of this record's 50 through another line, which leaves 20 free. The cases that go
    // beyond the free part count on that figure.
    match(other, {{half.id, som(30)}});
    const MoneyRecord otherBank = addRecord(FakeData::bank4(), som(50), {2026, 3, 10});
    const MoneyRecord cash = addRecord(FakeData::cashbox1(), som(50), {2026, 3, 10});
    const MoneyRecord gone = addRecord(FakeData::bank3(), som(50), {2026, 3, 10});
    // The record has the right account and a sufficient amount, so its reversal is what makes it
    // unlinkable.
    books().reverse(raw(), gone.id, QStringLiteral("xato"));

    const struct
    {
        const char *name;
        std::vector<MatchPart> parts;
        std::optional<qint64> version;
        const char *code;
    } cases[] = {
        {"no parts", {}, std::nullopt, "VALIDATION_FAILED"},
        {"stale version", {{in.id, som(10)}}, 0, "LINE_VERSION_CHANGED"},
        {"parts that cancel out", {{in.id, som(20)}, {out.id, -som(20)}}, std::nullopt, "MATCH_NEGATIVE"},
        {"a zero part", {{in.id, Money()}}, std::nullopt, "MATCH_DIRECTION_MISMATCH"},
        {"a minus on a same-way record", {{in.id, -som(10)}}, std::nullopt, "MATCH_DIRECTION_MISMATCH"},
        {"a plus on an opposite record", {{out.id, som(10)}}, std::nullopt, "MATCH_DIRECTION_MISMATCH"},
        {"beyond the record's free part", {{half.id, som(25)}}, std::nullopt, "MATCH_EXCEEDS_PAYMENT"},
        // Each part fits the free 20.00 alone; together they would link 30.00 of it.
        {"one record twice", {{half.id, som(15)}, {half.id, som(15)}}, std::nullopt, "MATCH_EXCEEDS_PAYMENT"},
        {"the other bank account", {{otherBank.id, som(10)}}, std::nullopt, "MATCH_ACCOUNT_MISMATCH"},
        {"a cashbox", {{cash.id, som(10)}}, std::nullopt, "MATCH_ACCOUNT_MISMATCH"},
        {"a reversed record", {{gone.id, som(10)}}, std::nullopt, "PAYMENT_NOT_LINKABLE"},
        {"no such record", {{424242, som(10)}}, std::nullopt, "PAYMENT_NOT_LINKABLE"},
        {"beyond the line", {{in.id, som(110)}}, std::nullopt, "MATCH_EXCEEDS_LINE"},
    };
    // The cases share one line, so each has to leave it without links and at version 1; a change
    // let through by one would distort those after it.
    for (const auto &tc : cases) {
        const ApiError e = refusal(api.matchBankLine(id, tc.parts, testWriteKey(key()), tc.version));
        EXPECT_EQ(e.code, QString::fromLatin1(tc.code)) << tc.name;
        // Only the empty list of parts is a validation error with status 422; the other refusals
        // are conflicts with status 409. The string_view makes this a comparison of text and not
        // of pointers.
        EXPECT_EQ(e.status, tc.code == std::string_view("VALIDATION_FAILED") ? 422 : 409) << tc.name;
        EXPECT_TRUE(line(id).matches.empty()) << tc.name;
        EXPECT_EQ(line(id).version, 1) << tc.name;
    }

    const ApiError exceeds =
        refusal(api.matchBankLine(id, {{half.id, som(15)}, {half.id, som(15)}}, testWriteKey(key())));
    // The figure is what is left when the failing part is reached: the first 15 leaves 5 of the
    // free 20, and the second 15 does not fit into it.
    EXPECT_EQ(jr::s(jr::at(exceeds.details, "available")), QStringLiteral("5.00"));
    const ApiError stale = refusal(api.matchBankLine(id, {{in.id, som(10)}}, testWriteKey(key()), 0));
    // The refusal carries the line's current version, not the stale 0 that was sent.
    EXPECT_EQ(jr::i(jr::at(stale.details, "version")), 1);
    const ApiError beyond = refusal(api.matchBankLine(id, {{in.id, som(110)}}, testWriteKey(key())));
    EXPECT_EQ(jr::s(jr::at(beyond.details, "remaining")), QStringLiteral("100.00"));
    EXPECT_EQ(refusal(api.matchBankLine(99999, {{in.id, som(10)}}, testWriteKey(key()))).code,
              QStringLiteral("NOT_FOUND"));
}

TEST_F(DemoBankLines, FullyMatchedLineTakesNoMoreLinks)
{
    const qint64 id = addLine({.amount = som(100)});
    // After the first link 200 of this record is still free, so the second refusal is due to the
    // line being full and not to the record.
    const MoneyRecord r = addRecord(FakeData::bank3(), som(300), {2026, 3, 10});
    match(id, {{r.id, som(100)}});
    EXPECT_EQ(refusal(api.matchBankLine(id, {{r.id, som(1)}}, testWriteKey(key()))).code,
              QStringLiteral("LINE_ALREADY_MATCHED"));
}

TEST_F(DemoBankLines, RepeatedKeyAnswersTheFirstMatchAgain)
{
    const qint64 id = addLine({.amount = som(100)});
    const MoneyRecord r = addRecord(FakeData::bank3(), som(100), {2026, 3, 10});
    const QString k = key();
    // A refused attempt stores nothing: the same key then succeeds.
    EXPECT_EQ(refusal(api.matchBankLine(id, {{r.id, som(200)}}, testWriteKey(k))).code,
              QStringLiteral("MATCH_EXCEEDS_PAYMENT"));
    const BankLine first = awaitTask(api.matchBankLine(id, {{r.id, som(40)}}, testWriteKey(k)));
    const BankLine again = awaitTask(api.matchBankLine(id, {{r.id, som(40)}}, testWriteKey(k)));
    // An equal version and a single link show that the repeat was answered from the first result.
    // Linking again would have made it 80 of 100 in two links.
    EXPECT_EQ(again.version, first.version);
    EXPECT_EQ(line(id).matches.size(), 1u);
    EXPECT_EQ(line(id).status(), QStringLiteral("partial"));
}

TEST_F(DemoBankLines, UnmatchClosesEveryLinkWithTheTrimmedReason)
{
    const qint64 id = addLine({.amount = som(100)});
    const MoneyRecord a = addRecord(FakeData::bank3(), som(60), {2026, 3, 10});
    const MoneyRecord b = addRecord(FakeData::bank3(), som(40), {2026, 3, 10});
    match(id, {{a.id, som(60)}, {b.id, som(40)}});

    // Three characters as typed but only two once trimmed, so the length is measured after
    // trimming.
    const ApiError shortReason =
        refusal(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("ab "), std::nullopt));
    EXPECT_EQ(shortReason.code, QStringLiteral("REASON_REQUIRED"));
    EXPECT_EQ(fieldErrors(shortReason, QStringLiteral("reason")),
              QStringList{QStringLiteral("Kamida 3 belgi")});
    // The match raised the line to version 2, so 1 is stale here; the reason is long enough and
    // cannot be the cause of the refusal.
    EXPECT_EQ(refusal(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("boshqa"), 1)).code,
              QStringLiteral("LINE_VERSION_CHANGED"));

    const UnmatchResult r =
        awaitTask(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("  boshqa qator  "), 2));
    EXPECT_TRUE(r.reversalNeeded.empty());
    ASSERT_TRUE(r.line.has_value());
    EXPECT_EQ(r.line->status, BankLineStatus::Unmatched);
    // Two links are closed in one call, yet the version rises by one only: it counts writes, not
    // links.
    EXPECT_EQ(r.line->version, 3);
    for (const DemoLineMatch &m : line(id).matches)
        EXPECT_EQ(m.unmatchReason, QStringLiteral("boshqa qator"));
    // The closed link no longer holds the record, so its full 60 can be linked again.
    EXPECT_EQ(capacityOf(frame(), a.id), som(60));

    // The links are still listed, but none is open, so there is nothing to undo.
    EXPECT_EQ(
        refusal(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("yana bir"), std::nullopt)).code,
        QStringLiteral("LINE_NOT_MATCHED"));
}

TEST_F(DemoBankLines, AutoMatchLinksOnlyTheOneSameDayRecordOfTheExactAmount)
{
    addImport(41, QStringLiteral("committed"));
    const QDate day(2026, 3, 9);
    // Each group of lines below has an amount of its own, so a record meant for one group cannot
    // fit a line of another.
    const Money odd = tiyin(77777777);
    const qint64 first = addLine({.amount = odd, .date = day});
    // Same amount and day as the first line, but only one record fits them. The line added first
    // takes it and this one is left without a link.
    const qint64 rival = addLine({.amount = odd, .date = day});
    const qint64 twoFits = addLine({.amount = tiyin(66666666), .date = day});
    const qint64 nextDay = addLine({.amount = tiyin(55555555), .date = day});
    const qint64 partial = addLine({.amount = tiyin(44444444), .date = day});
    // Fits by amount and day but belongs to import 42, so a run over import 41 must not touch it.
    const qint64 foreign = addLine({.amount = odd, .date = day, .importId = 42});

    const MoneyRecord one = addRecord(FakeData::bank3(), odd, day);
    // Two equal records on the same day give no single answer, so the line for this amount must
    // stay unlinked.
    addRecord(FakeData::bank3(), tiyin(66666666), day);
    addRecord(FakeData::bank3(), tiyin(66666666), day);
    // The amount is exact but the record is one day late, which is enough to keep it from being
    // linked automatically.
    addRecord(FakeData::bank3(), tiyin(55555555), day.addDays(1));
    const MoneyRecord some = addRecord(FakeData::bank3(), tiyin(100), day);
    match(partial, {{some.id, tiyin(100)}});

    const QString k = key();
    const AutoMatchResult r = awaitTask(api.autoMatchBankImport(41, testWriteKey(k)));
    // The three counts add up to four while import 41 has five lines, so not every line of the
    // import is counted.
    EXPECT_EQ(r.matched, 1);
    EXPECT_EQ(r.suggested, 1);
    EXPECT_EQ(r.skipped, 2);
    ASSERT_EQ(line(first).matches.size(), 1u);
    EXPECT_EQ(line(first).matches[0].paymentId, one.id);
    EXPECT_EQ(line(first).version, 2);
    EXPECT_TRUE(line(rival).matches.empty());
    EXPECT_TRUE(line(twoFits).matches.empty());
    EXPECT_TRUE(line(nextDay).matches.empty());
    EXPECT_EQ(line(partial).matches.size(), 1u);
    EXPECT_TRUE(line(foreign).matches.empty());

    // The same key answers the first counts, even though a new fit has appeared since.
    addRecord(FakeData::bank3(), odd, day);
    const AutoMatchResult again = awaitTask(api.autoMatchBankImport(41, testWriteKey(k)));
    EXPECT_EQ(again.matched, 1);
    // This is the check that proves the replay: a new run would link this line to the record just
    // added and would also report one match, so the count alone could not tell the two apart.
    EXPECT_TRUE(line(rival).matches.empty());
}

TEST_F(DemoBankLines, AutoMatchNeedsACommittedImport)
{
    // The import exists but is not committed, which is refused differently from an import that
    // does not exist.
    addImport(43, QStringLiteral("validating"));
    EXPECT_EQ(refusal(api.autoMatchBankImport(43, testWriteKey(key()))).code,
              QStringLiteral("IMPORT_NOT_COMMITTED"));
    const ApiError unknown = refusal(api.autoMatchBankImport(4343, testWriteKey(key())));
    EXPECT_EQ(unknown.code, QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(unknown.status, 404);
}

TEST_F(DemoBankLines, InjectedFailureComesBeforeAnyChange)
{
    const qint64 id = addLine({.amount = som(100)});
    const MoneyRecord r = addRecord(FakeData::bank3(), som(100), {2026, 3, 10});
    // The failure is set for this call on this line, and the call log records the same text, so
    // the key has to be built exactly this way.
    const QString callKey = QStringLiteral("bank.match:") + QString::number(id);
    frame().inject(callKey, ApiError(QStringLiteral("NETWORK"), QString()));
    const QString k = key();
    EXPECT_EQ(refusal(api.matchBankLine(id, {{r.id, som(100)}}, testWriteKey(k))).code,
              QStringLiteral("NETWORK"));
    EXPECT_TRUE(line(id).matches.empty());
    // The failed call is still logged, although it changed nothing on the line.
    EXPECT_EQ(frame().closing.callLog.back(), callKey);
    // The failure is used up and stored nothing under the key.
    EXPECT_EQ(awaitTask(api.matchBankLine(id, {{r.id, som(100)}}, testWriteKey(k))).status,
              BankLineStatus::Matched);
}

} // namespace bank_lines_test
