// The demo's month lock: the checklist, locking forward, the unlock that only a second person's
// approval applies (and refuses once the lock moved), the year overview, and the writes the lock
// refuses.
#include "money/firm_clock.h"
#include "api/models/capabilities.h"
#include "demo_raw_key.h"
#include "api/models/money_drafts.h"
#include "api/models/period_close.h"
#include "api/models/session.h"
#include "approvals_fixture.h"
#include "money/format.h"
#include "l10n/coded_text.h"
#include "lang_guard.h"
#include "write_keys.h"

#include <QRegularExpression>

#include <map>

namespace period_lock_test {

using namespace orv;
using namespace orv::test;

class DemoPeriodLock : public DemoApprovalsTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    PeriodLockResult lock(int year, int month, const QString &k = key())
    {
        return awaitTask(api.lockMonth(year, month, true, testWriteKey(k), QStringLiteral("tekshirildi")));
    }

    std::optional<PendingApproval> unlock(int year, int month, const QString &k = key(),
                                          const QString &reason = QStringLiteral("xato tuzatiladi"))
    {
        return heldWith(api.requestUnlock(year, month, testWriteKey(k), reason));
    }

    MoneyDraft bankIncome(const QDate &date)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = Money::som(700);
        d.date = date;
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        return d;
    }

    static std::vector<QString> codes(const std::vector<PeriodCheck> &checks)
    {
        std::vector<QString> out;
        for (const PeriodCheck &c : checks)
            out.push_back(c.code);
        return out;
    }
};

TEST_F(DemoPeriodLock, LocksEndedMonthsForwardOnly)
{
    const ApiError current =
        refusal(api.lockMonth(2026, 3, true, testWriteKey(key()), QStringLiteral("tekshirildi")));
    EXPECT_EQ(current.code, u"PERIOD_NOT_ENDED");

    // February has days with entries and no day close: warnings only, which need an acknowledgement
    // and a reason of five characters.
    const MonthChecklist feb = awaitTask(api.monthChecklist(2026, 2));
    EXPECT_EQ(feb.blockers, 0);
    ASSERT_GT(feb.warnings, 0);
    const QString failedKey = key();
    EXPECT_EQ(
        refusal(api.lockMonth(2026, 2, false, testWriteKey(failedKey), QStringLiteral("tekshirildi"))).code,
        u"WARNINGS_NOT_ACKNOWLEDGED");
    EXPECT_EQ(refusal(api.lockMonth(2026, 2, true, testWriteKey(failedKey), QStringLiteral(" abcd "))).code,
              u"WARNINGS_NOT_ACKNOWLEDGED");
    EXPECT_FALSE(frame().closing.lockedUntil);
    // The refused key was not spent: it locks once the request is right, and replays after.
    const PeriodLockResult locked =
        awaitTask(api.lockMonth(2026, 2, true, testWriteKey(failedKey), QStringLiteral("abcde")));
    EXPECT_EQ(locked.lockedUntil->date(), QDate(2026, 2, 28));
    EXPECT_EQ(
        awaitTask(api.lockMonth(2026, 2, true, testWriteKey(failedKey), QStringLiteral("abcde"))).lockedUntil,
        locked.lockedUntil);
    EXPECT_EQ(frame().closing.lockHistory.size(), 1U);

    const ApiError earlier =
        refusal(api.lockMonth(2026, 1, true, testWriteKey(key()), QStringLiteral("tekshirildi")));
    EXPECT_EQ(earlier.code, u"PERIOD_ALREADY_LOCKED");
    EXPECT_EQ(earlier.details.value("locked_until", ""), "2026-02-28");

    as(kCashier);
    EXPECT_EQ(refusal(api.lockMonth(2025, 12, true, testWriteKey(key()), QStringLiteral("tekshirildi"))).code,
              u"FORBIDDEN");
}

TEST_F(DemoPeriodLock, LockRefusesWritesInsideIt)
{
    lock(2026, 2);
    const ApiError inside = refusal(api.createMoney(bankIncome(QDate(2026, 2, 28)), testWriteKey(key())));
    EXPECT_EQ(inside.code, u"PERIOD_LOCKED");
    EXPECT_EQ(inside.details.value("locked_until", ""), "2026-02-28");
    EXPECT_EQ(inside.details.value("what", ""), "payment");
    EXPECT_NO_THROW(awaitTask(api.createMoney(bankIncome(QDate(2026, 3, 1)), testWriteKey(key()))));
    EXPECT_TRUE(booksBalance(ledger()));

    const Capabilities caps = awaitTask(api.capabilities(std::nullopt));
    const Feature *close = caps.features.find(QStringLiteral("period_close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->option(QStringLiteral("locked_until")), u"2026-02-28");
    const Feature *approvals = caps.features.find(QStringLiteral("approvals"));
    ASSERT_TRUE(approvals);
    EXPECT_EQ(approvals->option(QStringLiteral("mode")), u"off");
}

TEST_F(DemoPeriodLock, PendingOutflowsBlockTheirMonth)
{
    awaitTask(api.approvalsSummary());
    const struct
    {
        const char *kind;
        QDateTime requested;
        bool blocks;
    } cases[] = {
        {"money.large_out", firmMoment(QDate(2026, 2, 28), QTime(23, 59)), true},
        {"payroll.pay_batch", firmMoment(QDate(2026, 2, 10), QTime(9, 0)), true},
        {"money.large_out", firmMoment(QDate(2026, 3, 1), QTime(0, 0)), false},
        {"money.storno", firmMoment(QDate(2026, 2, 10), QTime(9, 0)), false},
        {"period.unlock", firmMoment(QDate(2026, 2, 10), QTime(9, 0)), false},
    };
    for (const auto &c : cases) {
        // One pending request moved into the case; the others stay in March.
        for (DemoApproval &a : frame().closing.approvals)
            a.requestedAt = frame().now();
        DemoApproval &probe = *frame().closing.approval(101);
        ASSERT_EQ(probe.status, u"pending");
        probe.kind = QString::fromLatin1(c.kind);
        probe.requestedAt = c.requested;
        const std::vector<QString> found = codes(awaitTask(api.monthChecklist(2026, 2)).checks);
        const bool blocked = std::count(found.begin(), found.end(), QStringLiteral("PENDING_APPROVALS")) > 0;
        EXPECT_EQ(blocked, c.blocks) << c.kind;
        if (c.blocks) {
            const ApiError e =
                refusal(api.lockMonth(2026, 2, true, testWriteKey(key()), QStringLiteral("tekshirildi")));
            EXPECT_EQ(e.code, u"PERIOD_CLOSE_BLOCKED");
            EXPECT_EQ(e.details.at("checks").at(0).value("code", ""), "PENDING_APPROVALS");
            EXPECT_EQ(e.details.at("checks").at(0).value("count", 0), 1);
        }
    }
    EXPECT_FALSE(frame().closing.lockedUntil);
}

TEST_F(DemoPeriodLock, UnclosedDaysCountDaysNotEntries)
{
    std::set<QDate> busy;
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        if (r.date.date().year() == 2026 && r.date.date().month() == 2)
            busy.insert(r.date.date());
    ASSERT_FALSE(busy.empty());
    const auto unclosed = [this] {
        for (const PeriodCheck &c : awaitTask(api.monthChecklist(2026, 2)).checks)
            if (c.code == u"UNCLOSED_DAYS")
                return c.count;
        return qint64(0);
    };
    EXPECT_EQ(unclosed(), qint64(busy.size()));
    frame().closing.dayCloses[QStringLiteral("2026-02-10")].push_back(DemoDayClose{1, {}, {}, {}, {}, {}});
    EXPECT_EQ(unclosed(), qint64(busy.size()) - (busy.count(QDate(2026, 2, 10)) ? 1 : 0));
}

// The checks a month shows are worded for whoever reads them: the Russian reader of a month with
// entries and no day close reads Russian, not the words of the demo's own language.
TEST_F(DemoPeriodLock, TheMonthsChecksReadInTheReadersLanguage)
{
    const MonthChecklist feb = awaitTask(api.monthChecklist(2026, 2));
    const auto unclosed = std::find_if(feb.checks.begin(), feb.checks.end(),
                                       [](const PeriodCheck &c) { return c.code == u"UNCLOSED_DAYS"; });
    ASSERT_NE(unclosed, feb.checks.end());
    EXPECT_EQ(readableTextIn(AppLang::Uz, unclosed->message), u"Kun yakuni qilinmagan (harakatli) kunlar");
    EXPECT_EQ(readableTextIn(AppLang::Ru, unclosed->message), u"Дни с операциями без закрытия дня");
    for (const PeriodCheck &c : feb.checks)
        EXPECT_TRUE(isCodedText(c.message)) << c.code.toStdString() << ": " << c.message.toStdString();
}

// A month's unlock waits for a second person, who may read another language than its requester: what
// the request says of itself (its title, the months it reopens, the month line) reads in the reader's
// language, and what the requester typed stays as typed.
TEST_F(DemoPeriodLock, AnUnlockRequestReadsInTheReadersLanguage)
{
    lock(2026, 2);
    std::optional<PendingApproval> held;
    {
        LangGuard uzbek(AppLang::Uz);
        held = unlock(2026, 1, key(), QStringLiteral("xato tuzatiladi {second}"));
    }
    ASSERT_TRUE(held);
    as(kDirector);
    std::map<AppLang, QStringList> read;
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const Approval a = awaitTask(api.approval(held->id));
        QStringList texts{readableText(a.subject), readableText(a.reason)};
        for (const QString &line : a.details)
            texts << readableText(line);
        EXPECT_FALSE(texts[0].contains(u'{')) << texts[0].toStdString();
        // The months by their names in the reader's language, as the period screen writes them.
        const QString january = Fmt::monthYear(2026, 1);
        EXPECT_TRUE(texts[0].endsWith(january)) << texts[0].toStdString();
        EXPECT_TRUE(texts[1].startsWith(QStringLiteral("xato tuzatiladi {second} — "))) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].endsWith(january + QStringLiteral(", ") + Fmt::monthYear(2026, 2))) << texts[1].toStdString();
        read[lang] = texts;
    }
    // The request's own words differ by language; Uzbek ones never reach a Russian or English reader.
    static const QRegularExpression uzbekWords(QStringLiteral("\\b(Oy|qulfini|ochish|qayta|ochiladi)\\b"));
    for (const AppLang lang : {AppLang::Ru, AppLang::En})
        for (const QString &text : read[lang])
            EXPECT_FALSE(text.contains(uzbekWords)) << text.toStdString();
    EXPECT_NE(read[AppLang::Ru][0], read[AppLang::En][0]);
    EXPECT_NE(read[AppLang::Uz][0], read[AppLang::En][0]);
}

TEST_F(DemoPeriodLock, UnlockGoesThroughTheGate)
{
    lock(2026, 2);
    EXPECT_EQ(refusalOf(api.requestUnlock(2026, 1, testWriteKey(key()), QStringLiteral(" abcd "))).code,
              u"REASON_REQUIRED");
    EXPECT_EQ(
        refusalOf(api.requestUnlock(2026, 3, testWriteKey(key()), QStringLiteral("xato tuzatiladi"))).code,
        u"PERIOD_NOT_LOCKED");

    const std::optional<PendingApproval> held = unlock(2026, 1, QStringLiteral("u1"));
    ASSERT_TRUE(held);
    const qint64 id = held->id;
    EXPECT_EQ(id, frame().closing.approvals.back().id);
    EXPECT_EQ(held->kind, u"period.unlock");
    EXPECT_EQ(uz(QString::fromStdString(held->approval.value("reason", ""))),
              QStringLiteral("xato tuzatiladi — qayta ochiladi: Yanvar 2026, Fevral 2026"));
    // The month by its name, in the reader's language, as the period screen names it.
    EXPECT_EQ(uz(QString::fromStdString(held->approval.value("subject", ""))), QStringLiteral("Oy qulfini ochish: Yanvar 2026"));
    EXPECT_EQ(readableTextIn(AppLang::En, QString::fromStdString(held->approval.value("subject", ""))),
              QStringLiteral("Unlock a month: January 2026"));
    EXPECT_EQ(frame().closing.lockedUntil, QDate(2026, 2, 28)) << "nothing reopens before the approval";

    const ApiError twice =
        refusalOf(api.requestUnlock(2026, 2, testWriteKey(key()), QStringLiteral("xato tuzatiladi")));
    EXPECT_EQ(twice.code, u"APPROVAL_ALREADY_PENDING");
    EXPECT_EQ(twice.details.value("approval_id", qint64(0)), id);
    EXPECT_EQ(unlock(2026, 1, QStringLiteral("u1"))->id, id) << "the same key answers with its request";

    const PeriodYear year = awaitTask(api.periodYear(2026));
    ASSERT_TRUE(year.pendingUnlock);
    EXPECT_EQ(year.pendingUnlock->approvalId, id);
    EXPECT_EQ(year.months.at(0).status, MonthStatus::Locked);
    EXPECT_EQ(year.months.at(1).lockedBy, frame().me().name);
    EXPECT_TRUE(year.months.at(1).canRequestUnlock);

    EXPECT_EQ(refusal(api.decideApproval(id, true, testWriteKey(key()))).code, u"SELF_APPROVAL_FORBIDDEN");
    as(kDirector);
    const ApprovalDecision approved = decide(id, true, key());
    ASSERT_TRUE(approved.result);
    EXPECT_EQ(approved.result->value("locked_until", ""), "2025-12-31");
    EXPECT_EQ(approved.result->at("reopened_months"), Json::parse(R"(["2026-01","2026-02"])"));
    EXPECT_EQ(approved.result->value("lock_id", 0), 2);
    EXPECT_EQ(frame().closing.lockedUntil, QDate(2025, 12, 31));
    // Asked by the accountant, approved by the director: the history names both.
    EXPECT_EQ(frame().closing.lockHistory.back().value("by", ""), frame().user(kAccountant)->name.toStdString());
    EXPECT_EQ(frame().closing.lockHistory.back().value("approved_by", ""), frame().me().name.toStdString());

    // Resent under its key after the decision: the decided request, and the lock does not move again.
    as(kAccountant);
    const std::optional<PendingApproval> replay = unlock(2026, 1, QStringLiteral("u1"));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->approval.value("status", ""), "approved");
    EXPECT_EQ(frame().closing.lockHistory.size(), 2U);
    EXPECT_FALSE(awaitTask(api.periodYear(2026)).pendingUnlock);
    EXPECT_NO_THROW(awaitTask(api.createMoney(bankIncome(QDate(2026, 2, 2)), testWriteKey(key()))));
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPeriodLock, ApprovalFailsWhenTheLockMoved)
{
    lock(2026, 1);
    const std::optional<PendingApproval> held = unlock(2026, 1);
    ASSERT_TRUE(held);
    lock(2026, 2);
    as(kDirector);
    const ApiError changed = refusal(api.decideApproval(held->id, true, testWriteKey(key())));
    EXPECT_EQ(changed.code, u"LOCK_CHANGED");
    EXPECT_EQ(changed.status, 409);
    EXPECT_EQ(frame().closing.lockedUntil, QDate(2026, 2, 28));
    EXPECT_EQ(awaitTask(api.approval(held->id)).status, ApprovalStatus::Pending);

    // Rejected, the request makes room for a new one, which supersedes it.
    decide(held->id, false, key(), QStringLiteral("eskirgan"));
    as(kAccountant);
    const std::optional<PendingApproval> next = unlock(2026, 2);
    ASSERT_TRUE(next);
    const Approval model = Approval::fromJson(next->approval);
    EXPECT_EQ(model.revision, 2);
    EXPECT_EQ(model.supersedesId, held->id);
}

TEST_F(DemoPeriodLock, YearOverviewOnTheLastDayOfAMonth)
{
    clock.set(firmMoment(QDate(2026, 3, 31), QTime(18, 0)));
    const PeriodYear year = awaitTask(api.periodYear(2026));
    ASSERT_EQ(year.months.size(), 12U);
    EXPECT_EQ(year.months.at(1).status, MonthStatus::Open);
    EXPECT_TRUE(year.months.at(1).canLock);
    EXPECT_EQ(year.months.at(2).status, MonthStatus::Current);
    EXPECT_FALSE(year.months.at(2).canLock);
    EXPECT_EQ(year.months.at(3).status, MonthStatus::Future);
    EXPECT_FALSE(year.lockedUntil);
    EXPECT_EQ(refusal(api.lockMonth(2026, 3, true, testWriteKey(key()), QStringLiteral("tekshirildi"))).code,
              u"PERIOD_NOT_ENDED");
}

// The texts the system writes into its approval requests read as the firm's documents word them, in
// each language: a month's name in running text is written small in Uzbek and Russian, the unlock
// request names its month after a colon, and its reason says the months open again.
TEST_F(DemoPeriodLock, ApprovalTextsReadAsTheSystemWordsThem)
{
    lock(2026, 2);
    ASSERT_TRUE(unlock(2026, 1, QStringLiteral("u-texts")));
    const DemoApproval &request = frame().closing.approvals.back();
    const DemoApproval *seeded = frame().closing.approval(101);
    ASSERT_NE(seeded, nullptr);
    struct Case
    {
        AppLang lang;
        const char *expense;
        const char *subject;
        const char *reason;
    };
    const Case cases[] = {
        {AppLang::Uz, "Xarajat — Ijara (oktabr)", "Oy qulfini ochish: Yanvar 2026",
         "xato tuzatiladi — qayta ochiladi: Yanvar 2026, Fevral 2026"},
        {AppLang::Ru, "Затрата — Аренда (октябрь)", "Разблокировка месяца: Январь 2026",
         "xato tuzatiladi — открываются снова: Январь 2026, Февраль 2026"},
        {AppLang::En, "Expense — Rent (October)", "Unlock a month: January 2026",
         "xato tuzatiladi — unlocked again: January 2026, February 2026"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(code(c.lang).toStdString());
        EXPECT_EQ(readableTextIn(c.lang, seeded->subject), QString::fromUtf8(c.expense));
        EXPECT_EQ(readableTextIn(c.lang, request.subject), QString::fromUtf8(c.subject));
        EXPECT_EQ(readableTextIn(c.lang, request.reason), QString::fromUtf8(c.reason));
    }
}

} // namespace period_lock_test
