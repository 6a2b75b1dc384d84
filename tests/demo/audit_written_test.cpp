// The demo's audit trail is written by what users do: every sign-in, PIN change, screen lock, export
// and write appends an entry naming who, what (in the reader's language), which record and when by
// the demo's clock; the example entries sit at fixed times before the demo's start; the period and
// "only my actions" filter it for every role.
#include "api/models/bank_import.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/period_close.h"
#include "api/models/search_export.h"
#include "api/models/security_records.h"
#include "demo_fixture.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "write_keys.h"

#include <QUuid>

#include <algorithm>

namespace audit_written_test {

using namespace orv;
using namespace orv::test;

class DemoAuditWritten : public DemoTest
{
protected:
    std::vector<AuditLogRow> log(ListQuery q = ListQuery(1, 100))
    {
        return awaitTask(api.auditLog(std::move(q))).rows;
    }

    static const AuditLogRow *find(const std::vector<AuditLogRow> &rows, const char *action)
    {
        const auto it = std::find_if(rows.begin(), rows.end(), [action](const AuditLogRow &r) {
            return r.action == QLatin1String(action);
        });
        return it == rows.end() ? nullptr : &*it;
    }

    static QString key() { return QUuid::createUuid().toString(); }

    MoneyDraft cashIn()
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::cashbox1();
        d.method = PayMethod::Cash;
        d.amount = Money::som(125000);
        d.date = frame().today();
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        return d;
    }
};

// Each kind of thing a user does, done once as the accountant: the log then holds it, newest first,
// by the accountant, at the demo clock's time, with the record it made.
TEST_F(DemoAuditWritten, EachKindOfWriteAndTheSignInAreRecorded)
{
    LangGuard lang(AppLang::En);
    unlockAs(QStringLiteral("zevardor"));
    const MoneyRecord posted = awaitTask(api.createMoney(cashIn(), testWriteKey(key())));
    awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("csv"), Json::object(),
                               testWriteKey(key())));
    const BankImport imported =
        awaitTask(api.createBankImport(3, QByteArray("Sana;Summa\n17.03.2026;50\n"), QStringLiteral("v.csv"),
                                       QStringLiteral("csv"), testWriteKey(key())));
    awaitTask(api.lockMonth(2026, 2, true, testWriteKey(key()), QStringLiteral("tekshirildi")));
    awaitTask(finished(api.lock()));

    const std::vector<AuditLogRow> rows = log();
    const QString accountant = ledger().accountantName();
    struct Case
    {
        const char *action;
        std::optional<qint64> record;
    };
    for (const Case &c : std::vector<Case>{{"auth.login", FakeData::kAccountantId},
                                           {"auth.pin.set", std::nullopt},
                                           {"money.create", posted.id},
                                           {"export.create", std::nullopt},
                                           {"bank.import.create", imported.id},
                                           {"period.month.lock", std::nullopt},
                                           {"auth.lock", std::nullopt}}) {
        const AuditLogRow *row = find(rows, c.action);
        ASSERT_NE(row, nullptr) << c.action << " is not in the log";
        EXPECT_EQ(row->actor, accountant) << c.action;
        EXPECT_EQ(row->at, clock.now()) << c.action;
        EXPECT_FALSE(row->actionLabel.isEmpty()) << c.action;
        EXPECT_NE(row->actionLabel, row->action) << c.action;
        if (c.record) {
            EXPECT_EQ(row->entityId, c.record) << c.action;
        }
    }
    // The entry is named as the journal names it: by its number.
    EXPECT_EQ(find(rows, "money.create")->entityType, QStringLiteral("money_record"));
    EXPECT_EQ(find(rows, "money.create")->details["object"].value("number", ""), posted.number.toStdString());
    // Newest first: the screen lock came last.
    EXPECT_EQ(rows.front().action, QStringLiteral("auth.lock"));
}

// The action is named in the language of the request, the Russian reader reads Russian.
TEST_F(DemoAuditWritten, TheActionIsNamedInTheReadersLanguage)
{
    unlockAs(QStringLiteral("zevardor"));
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const std::vector<AuditLogRow> rows = log();
        const AuditLogRow *row = find(rows, "auth.login");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->actionLabel, orv::tr("f2g.audit.action.auth.login")) << code(lang).toStdString();
    }
}

// A refused write leaves no entry, and a repeated key (the same command sent again) leaves one.
TEST_F(DemoAuditWritten, OnlyWhatWasDoneIsRecordedAndOnce)
{
    unlockAs(QStringLiteral("zevardor"));
    const QString once = key();
    awaitTask(api.createMoney(cashIn(), testWriteKey(once)));
    awaitTask(api.createMoney(cashIn(), testWriteKey(once)));
    MoneyDraft bad = cashIn();
    bad.amount = Money();
    EXPECT_TRUE(errorOf(api.createMoney(bad, testWriteKey(key()))).has_value());
    const std::vector<AuditLogRow> rows = log();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const AuditLogRow &r) { return r.action == u"money.create"; }),
              1);
}

// The example entries keep their times between two loads and between two demo servers started the
// same day, and lie before the start; the accountant's example is no claim of a second factor.
TEST_F(DemoAuditWritten, TheExampleEntriesStayPut)
{
    unlockAs(QStringLiteral("direktor"));
    const std::vector<AuditLogRow> first = log();
    clock.advanceMs(3 * 3600 * 1000);
    const std::vector<AuditLogRow> second = log();
    // Another demo started later the same day, read by its first user, the accountant.
    FakeOrvApi other(instantOptions(&clock));
    const std::vector<AuditLogRow> elsewhere = awaitTask(other.auditLog(ListQuery(1, 100))).rows;
    const auto at = [](const std::vector<AuditLogRow> &rows, qint64 id) {
        for (const AuditLogRow &r : rows)
            if (r.id == id)
                return r.at;
        return std::optional<QDateTime>();
    };
    for (const qint64 id : {90001, 90002, 90003}) {
        ASSERT_TRUE(at(first, id).has_value()) << id;
        EXPECT_EQ(at(first, id), at(second, id)) << id;
        EXPECT_LT(*at(first, id), frame().bootTime) << id;
    }
    for (const qint64 id : {90002, 90003})
        EXPECT_EQ(at(first, id), at(elsewhere, id)) << id;
    for (const AuditLogRow &r : first)
        EXPECT_FALSE(r.action.startsWith(QStringLiteral("auth.2fa"))) << r.action.toStdString();
}

// The period keeps the entries of its days; "only my actions" keeps the reader's own, for every role,
// and a reader who may not see the whole log sees only their own anyway.
TEST_F(DemoAuditWritten, ThePeriodAndOwnActionsFilter)
{
    unlockAs(QStringLiteral("kassir"));
    unlockAs(QStringLiteral("direktor"));
    const QString director = FakeData::directorName();
    const QString cashier = frame().user(508)->name;

    ListQuery today(1, 100);
    today.from = frame().today();
    today.to = frame().today();
    const std::vector<AuditLogRow> ofToday = log(today);
    ASSERT_FALSE(ofToday.empty());
    for (const AuditLogRow &r : ofToday)
        EXPECT_EQ(r.at->date(), frame().today()) << r.action.toStdString();
    EXPECT_NE(find(ofToday, "auth.login"), nullptr);
    EXPECT_EQ(find(ofToday, "money.storno"), nullptr) << "an example entry of an earlier day";

    // The director reads everyone's: the cashier's sign-in too, until asking for their own.
    const std::vector<AuditLogRow> all = log();
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [&](const AuditLogRow &r) { return r.actor == cashier; }));
    ListQuery mine(1, 100);
    mine.params.insert(QStringLiteral("actor"), QStringLiteral("mine"));
    const std::vector<AuditLogRow> own = log(mine);
    ASSERT_FALSE(own.empty());
    for (const AuditLogRow &r : own)
        EXPECT_EQ(r.actor, director) << r.action.toStdString();

    for (const char *login : {"zevardor", "kassir"}) {
        unlockAs(QString::fromLatin1(login));
        const QString me = frame().me().name;
        for (const ListQuery &q : {ListQuery(1, 100), mine}) {
            const std::vector<AuditLogRow> rows = log(q);
            ASSERT_FALSE(rows.empty()) << login;
            for (const AuditLogRow &r : rows)
                EXPECT_EQ(r.actor, me) << login << ": " << r.action.toStdString();
        }
    }
}

// Whose entry it is goes by the actor's id, never by the name shown: a cashier who bears the
// accountant's name reads none of the accountant's entries, and the accountant none of hers, whether
// or not they ask for their own only.
TEST_F(DemoAuditWritten, OwnEntriesGoByTheActorNotTheName)
{
    unlockAs(QStringLiteral("zevardor"));
    const QString accountant = frame().me().name;
    for (AccountingUser &u : frame().usersForChange())
        if (u.id == 508)
            u.name = accountant;
    unlockAs(QStringLiteral("kassir"));
    ListQuery mine(1, 100);
    mine.params.insert(QStringLiteral("actor"), QStringLiteral("mine"));
    for (const ListQuery &q : {ListQuery(1, 100), mine}) {
        const std::vector<AuditLogRow> rows = log(q);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(find(rows, "money.storno"), nullptr) << "the accountant's example entry";
        for (const AuditLogRow &r : rows)
            EXPECT_TRUE(r.entityId != std::optional<qint64>(FakeData::kAccountantId) || r.action != u"auth.login")
                << "the accountant's sign-in";
    }
    unlockAs(QStringLiteral("zevardor"));
    for (const ListQuery &q : {ListQuery(1, 100), mine}) {
        const std::vector<AuditLogRow> rows = log(q);
        for (const AuditLogRow &r : rows)
            EXPECT_FALSE(r.action == u"auth.login" && r.entityId == std::optional<qint64>(508)) << "the cashier's sign-in";
    }
}

} // namespace audit_written_test
