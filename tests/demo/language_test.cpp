// The demo answers as a server that honours the request's language: its refusals, field messages,
// labels and task titles reach a Russian or English screen in that language, never in Uzbek, and an
// Uzbek screen keeps the demo's own wording.
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/accountant.h"
#include "api/models/approvals.h"
#include "api/models/bank_import.h"
#include "api/models/bank_recon.h"
#include "api/models/capabilities.h"
#include "api/models/cash_reports.h"
#include "api/models/collections.h"
#include "api/models/dashboard.h"
#include "api/models/expenses.h"
#include "api/models/finance_release.h"
#include "api/models/money_drafts.h"
#include "api/models/nettings.h"
#include "api/models/notifications.h"
#include "api/models/outflow.h"
#include "api/models/referral.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "pdf_tools.h"
#include "write_keys.h"

#include <QRegularExpression>
#include <QUuid>

namespace language_test {

using namespace orv;
using namespace orv::test;

// Text that can only be Uzbek (Latin with its letters oʻ, gʻ and the apostrophe letter) or Cyrillic.
bool looksUzbek(const QString &text)
{
    static const QRegularExpression marks(QStringLiteral("[\u02BB\u02BC\u2018]"));
    static const QRegularExpression words(
        QStringLiteral("\\b(yoki|bilan|faqat|notoʻgʻri|belgi|sana|muddati|oyligi|smena|yozuv)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return text.contains(marks) || text.contains(words);
}

bool hasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\u0400-\u04FF]"));
    return text.contains(cyrillic);
}

// Every text a refusal carries to the screen: its message and its field messages.
QStringList textsOf(const ApiError &e)
{
    QStringList out{e.message, e.userMessage()};
    if (e.fields)
        for (const auto &[field, messages] : *e.fields)
            out += messages;
    return out;
}

class DemoLanguage : public DemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    const QDate today{2026, 3, 18};

    // The refusals the issue saw: a wrong password, an overlong requisite and a back-dated cash entry.
    std::vector<ApiError> refusals()
    {
        std::vector<ApiError> out;
        out.push_back(refusal(api.login(QStringLiteral("zevardor"), QStringLiteral("wrong"), QStringLiteral("PC"))));
        signIn(QStringLiteral("zevardor"));
        CustomerDraft customer;
        customer.type = QStringLiteral("individual");
        customer.fields.insert(QStringLiteral("last_name"), QStringLiteral("Karimov"));
        customer.fields.insert(QStringLiteral("first_name"), QStringLiteral("Aziz"));
        customer.fields.insert(QStringLiteral("phone"), QStringLiteral("+998901234567"));
        customer.fields.insert(QStringLiteral("address"), QString(501, u'a'));
        out.push_back(refusal(api.createCustomer(customer)));
        MoneyDraft cash;
        cash.operationType = OperationType::OtherIn;
        cash.account = FakeData::cashbox1();
        cash.amount = Money::som(100);
        cash.date = today.addDays(-2);
        cash.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        out.push_back(refusal(api.createMoney(cash, testWriteKey(QUuid::createUuid().toString()))));
        return out;
    }
};

TEST_P(DemoLanguage, RefusalsLabelsAndTasksComeInTheRequestsLanguage)
{
    const AppLang lang = GetParam();
    LangGuard guard(lang);
    QStringList shown;
    for (const ApiError &e : refusals())
        shown += textsOf(e);
    ASSERT_GE(shown.size(), 6);

    const Paged<MoneyRecord> journal = awaitTask(api.money(ListQuery(1, 25)));
    ASSERT_FALSE(journal.rows.empty());
    for (const MoneyRecord &r : journal.rows)
        shown << readableText(r.operationLabel);
    shown << readableText(awaitTask(api.moneyDetail(journal.rows.front().id)).operationLabel);
    const Dashboard d = awaitTask(api.dashboard(std::nullopt));
    ASSERT_FALSE(d.tasks.empty());
    for (const DashTask &t : d.tasks)
        shown << t.title;

    for (const QString &text : shown) {
        if (lang == AppLang::Uz) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
            continue;
        }
        EXPECT_FALSE(looksUzbek(text)) << text.toStdString();
        if (lang == AppLang::En) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
        }
    }
}

// The words of the demo's own texts that no Russian or English sentence has (the marks above catch
// the rest): "kun", "Naqd", "Keldi" …
bool hasUzbekWord(const QString &text)
{
    static const QRegularExpression words(
        QStringLiteral(
            "\\b(kun|naqd|keldi|yopildi|chek|egasi|xodim|siyosat|veb|turi|namuna|menejer|menejersiz|"
            "sotuv|qaytarish|hisobga|olindi|mijozlardan|tushum|pul|oqimi|chiqim|chiqimlar|izoh|oy|"
            "qatorlar|belgilangan|summa|foiz|berdi|qoʻshildi|karta|bank oʻtkazma|storno|naqladnoy|zakaz|ehtiyoj)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return looksUzbek(text) || text.contains(words);
}

// A wire word where a sentence belongs: an identifier with an underscore or a dotted event code
// ("fixed_amount", "customer.payment_received") or an internal service's name.
bool hasWireWord(const QString &text)
{
    static const QRegularExpression wire(
        QStringLiteral("\\b[a-z]+_[a-z_]+\\b|\\b[a-z]+\\.[a-z_]+\\b|[A-Z][a-z]+Service\\b"));
    return text.contains(wire);
}

// Every text of the strings of a JSON answer under the keys a screen shows as words.
void jsonTexts(const Json &json, QStringList &out)
{
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            const std::string &key = it.key();
            const bool shown = key.ends_with("label") || key == "note" || key == "formula";
            if (shown && it->is_string())
                out << QString::fromStdString(it->get<std::string>());
            else
                jsonTexts(*it, out);
        }
    } else if (json.is_array()) {
        for (const Json &item : json)
            jsonTexts(item, out);
    }
}

class DemoGeneratedTexts : public DemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    // The texts the demo writes itself on the screens the issue walked: reports, management, finance
    // release, collections, acts, history, warehouse, notifications, referrals, sessions, approvals,
    // two-step set-up and About. Names of people, firms, goods and categories are the firm's data and
    // are left out.
    QStringList generated()
    {
        QStringList out;
        const QDate today = frame().today();

        const YearlyReport year = awaitTask(api.yearlyReport(today.year()));
        out << year.label;
        for (const YearLine &l : year.lines)
            out << l.label;

        const ManagementReport mgr = awaitTask(api.managementReport(today.addDays(-90), today));
        out << mgr.label << mgr.dso.note << mgr.dso.display().value_or(QString());
        for (const MethodReceiptRow &m : mgr.byMethod)
            out << m.label;
        for (const auto &[key, note] : mgr.notes)
            out << note;
        // A manager's row names the person (the firm's data) or stands in for "no manager" (the demo's).
        QSet<QString> people;
        for (const EmployeeRef &e : ledger().employees)
            people.insert(e.name);
        for (const ManagerIncomeRow &m : awaitTask(api.managerIncome(ListQuery())).rows)
            if (!people.contains(m.manager))
                out << m.manager;

        const Paged<FinanceApprovalRow> release = awaitTask(api.financeApprovals(ListQuery(1, 100)));
        jsonTexts(release.meta, out);
        for (const FinanceApprovalRow &r : release.rows)
            for (const ReleaseCheck &c : r.checks)
                out << c.message;

        for (const CollectionItem &item : awaitTask(api.collections(ListQuery(1, 100))).rows) {
            out << item.lastResult;
            const CollectionItem detail = awaitTask(api.collection(item.id));
            for (const CollectionLog &l : detail.logs)
                out << l.result;
            for (const CollectionReminder &r : detail.reminders)
                out << r.error;
        }

        // The act of a customer who paid: its lines and its note on the sign of the balance.
        const Paged<MoneyRecord> journal = awaitTask(api.money(ListQuery(1, 100)));
        for (const MoneyRecord &r : journal.rows) {
            if (r.operationType != OperationType::CustomerIn || !r.counterparty || !r.counterparty->id)
                continue;
            const ReconAct act = awaitTask(api.reconActPreview(
                r.date.date().addDays(-60), *r.counterparty->id, today, QStringLiteral("customer")));
            out << act.signNote;
            for (const ReconLine &line : act.lines)
                out << line.description;
            break;
        }
        for (const MoneyRecord &r : journal.rows) {
            const MoneyRecord detail = awaitTask(api.moneyDetail(r.id));
            for (const AuditEvent &e : detail.audit)
                out << e.action;
            if (detail.counterparty && detail.counterparty->type == CounterpartyType::Owner)
                out << detail.counterparty->name;
        }

        for (const MaterialRequestRow &r : awaitTask(api.materialRequests(30)))
            out << r.statusLabel;
        // The journal's reasons are the demo's words; the order number after one is the firm's.
        WhMovementsQuery moves;
        moves.from = firmMoment(QDate(today.year(), 1, 1), QTime(0, 0));
        moves.to = firmMoment(today, QTime(23, 59, 59));
        moves.perPage = 500;
        for (const WhMovement &m : awaitTask(api.warehouseMovements(moves)).rows)
            out << m.reason;
        out << awaitTask(api.bankReconciliation(FakeData::bank3(), today.addDays(-30), today)).formula;

        for (const NotificationPreview &p : awaitTask(
                 api.previewCustomerNotification(QStringLiteral("customer.payment_received"), QString())))
            if (p.lang == code(L10n::lang()))
                out << p.text;
        for (const ReferralRewardRow &r : awaitTask(api.referralRewards(ListQuery(1, 100))).rows)
            out << r.referrerPosition << r.policyName.value_or(QString()) << r.formula.value_or(QString());

        for (const SessionInfo &s : awaitTask(api.sessions()))
            out << s.client;
        const Capabilities caps = awaitTask(api.capabilities(std::nullopt));
        out << caps.serverVersion;
        for (const auto &[key, label] : caps.methods)
            out << label;

        for (const Approval &a : awaitTask(api.approvals(ListQuery(1, 100))).rows)
            out << a.kindLabel << a.details;

        const ApiError wrong = refusal(api.totpSetup(std::nullopt, QStringLiteral("Lark"), std::nullopt));
        out << textsOf(wrong);
        out.removeAll(QString());
        // What the demo keeps coded reaches the screen as the client makes it words.
        for (QString &text : out)
            text = readableText(text);
        return out;
    }
};

TEST_P(DemoGeneratedTexts, EveryTextTheDemoWritesIsInTheRequestsLanguage)
{
    const AppLang lang = GetParam();
    LangGuard guard(lang);
    signIn(QStringLiteral("zevardor"));
    const QStringList shown = generated();
    ASSERT_GE(shown.size(), 40);
    for (const QString &text : shown) {
        EXPECT_FALSE(hasWireWord(text)) << text.toStdString();
        if (lang == AppLang::Uz) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
            continue;
        }
        EXPECT_FALSE(hasUzbekWord(text)) << text.toStdString();
        if (lang == AppLang::En) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeLanguages, DemoGeneratedTexts,
                         ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

INSTANTIATE_TEST_SUITE_P(ThreeLanguages, DemoLanguage, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

// The words of an Uzbek sentence the import writes, with the turned comma or a straight apostrophe
// ("yo'q", "noto'g'ri"), which the marks above do not see.
bool hasImportUzbek(const QString &text)
{
    static const QRegularExpression words(
        QStringLiteral(
            "\\b(yo'q|noto'g'ri|boshlang'ich|qator|yaroqsiz|hisob|faylda|fayl|sana|kelajakda|dublikat|"
            "ustunlar|sarlavha|saldosi|egasi|kompyuter|almashtirildi|ilova)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return hasUzbekWord(text) || text.contains(words);
}

class DemoImportLanguage : public DemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    QString key() { return QStringLiteral("lang-") + QString::number(++m_keys); }
    BankImport upload(const QByteArray &bytes)
    {
        return awaitTask(api.createBankImport(3, bytes, QStringLiteral("v.csv"), QStringLiteral("csv"),
                                              testWriteKey(key())));
    }
    // The import's checks, the reasons of its rows and its refusal, as the import screen shows them.
    void collect(const BankImport &imp, QStringList &out)
    {
        for (const ImportIssue &issue : imp.validation.issues) {
            out << issue.message;
            codes.insert(issue.code);
        }
        for (const BankImportRow &row : awaitTask(api.bankImportRows(imp.id, ListQuery(1, 100))).rows)
            if (row.reason) {
                out << *row.reason;
                reasons.insert(*row.reason);
            }
    }
    QSet<QString> codes;
    QSet<QString> reasons;

private:
    int m_keys = 0;
};

// Every check and row reason of the statement import, every owner's mark and the seeded device's
// revoke reason reach a Russian or English screen in its language.
TEST_P(DemoImportLanguage, TheImportsChecksRowReasonsAndTheDemosMarksComeInTheRequestsLanguage)
{
    const AppLang lang = GetParam();
    LangGuard guard(lang);
    QStringList shown;
    collect(upload("#account = 12345678901234569999\n#currency = USD\n#opening = 100\n#closing = 999\n"
                   "Sana;Summa\n17.03.2026;50\n17.03.2026;50\nbad;1\n"),
            shown);
    collect(upload("Sana;Summa\nbad;1\n"), shown);
    collect(upload("Alpha;Beta\nx;y\n"), shown);
    const BankImport partial =
        upload("Sana;Summa\n17.03.2026;12abc\n01.01.2030;5\n16.03.2026;77\n16.03.2026;1;2;3\n");
    collect(partial, shown);
    shown += textsOf(refusal(api.commitBankImport(partial.id, false, testWriteKey(key()))));
    const BankImport booked = upload("Sana;Summa;Maqsad\n10.03.2026;1000;row 0\n");
    awaitTask(api.commitBankImport(booked.id, false, testWriteKey(key())));
    collect(upload("# again\nSana;Summa;Maqsad\n10.03.2026;1000;row 0\n11.03.2026;5;new\n"), shown);
    for (const char *code :
         {"ACCOUNT_MISMATCH", "CURRENCY_MISMATCH", "REJECTED_ROWS", "DUPLICATE_ROWS", "BALANCE_MISMATCH",
          "ACCOUNT_UNVERIFIED", "NO_VALID_ROWS", "BALANCE_UNCONFIRMED", "MAPPING_REQUIRED"})
        EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code;
    // A wrong date, a row twice in the file, a wrong amount, a future date, a row that does not line
    // up and a row imported before.
    EXPECT_GE(reasons.size(), 6) << QStringList(reasons.begin(), reasons.end()).join(u'|').toStdString();

    // The owners' shares, the owner among the counterparties and the firm's devices are the
    // director's to see.
    signIn(QStringLiteral("direktor"));
    QueryMap year;
    year.insert(QStringLiteral("from"), QStringLiteral("2026-01-01"));
    year.insert(QStringLiteral("to"), QStringLiteral("2026-12-31"));
    const Json owners = awaitTask(api.extrasGet(QStringLiteral("/v1/finance/stakeholders"), year));
    for (const Json &owner : jr::list(jr::at(jr::at(owners, "data"), "stakeholders")))
        shown << jr::textForm(jr::at(owner, "name"));
    for (const Counterparty &c : awaitTask(api.counterparties({CounterpartyType::Owner}, QString(), 5)))
        shown << c.name;
    unlockAs(QStringLiteral("direktor"));
    bool revoked = false;
    for (const Device &d : awaitTask(api.adminDevices(ListQuery(1, 100))).rows)
        if (!d.revokeReason.isEmpty()) {
            shown << d.revokeReason;
            revoked = true;
        }
    EXPECT_TRUE(revoked);

    shown.removeAll(QString());
    ASSERT_GE(shown.size(), 20);
    for (const QString &text : shown) {
        if (lang == AppLang::Uz) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
            continue;
        }
        EXPECT_FALSE(hasImportUzbek(text)) << text.toStdString();
        if (lang == AppLang::En) {
            EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeLanguages, DemoImportLanguage,
                         ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

class DemoWording : public DemoTest
{
};

TEST_F(DemoWording, AnUzbekRequestKeepsTheDemosOwnWording)
{
    LangGuard guard(AppLang::Uz);
    signIn(QStringLiteral("zevardor"));
    MoneyDraft cash;
    cash.operationType = OperationType::OtherIn;
    cash.account = FakeData::cashbox1();
    cash.amount = Money::som(100);
    cash.date = QDate(2026, 3, 16);
    cash.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
    const ApiError e = refusal(api.createMoney(cash, testWriteKey(QUuid::createUuid().toString())));
    EXPECT_EQ(e.fieldError(QStringLiteral("date")), QStringLiteral("Naqd yozuv faqat bugungi sana bilan"));

    LangGuard english(AppLang::En);
    const ApiError en = refusal(api.createMoney(cash, testWriteKey(QUuid::createUuid().toString())));
    EXPECT_EQ(en.fieldError(QStringLiteral("date")), QStringLiteral("A cash entry can only be dated today"));
}

// Texts the demo keeps in its own words (seeded before anyone chose a language, or stored with a
// record) reach a screen in the language of the request that reads them.
TEST_F(DemoWording, StoredWordsAreShownInTheLanguageOfTheReader)
{
    signIn(QStringLiteral("zevardor"));
    std::optional<qint64> recorded;
    {
        LangGuard uz(AppLang::Uz);
        for (const MoneyRecord &r : awaitTask(api.money(ListQuery(1, 50))).rows) {
            const MoneyRecord detail = awaitTask(api.moneyDetail(r.id));
            if (!detail.audit.empty() && readableText(detail.audit.front().action) == QStringLiteral("Hisobga olindi")) {
                recorded = r.id;
                break;
            }
        }
    }
    ASSERT_TRUE(recorded.has_value());
    LangGuard ru(AppLang::Ru);
    EXPECT_EQ(readableText(awaitTask(api.moneyDetail(*recorded)).audit.front().action), QStringLiteral("Проведено"));
    QStringList results;
    for (const CollectionItem &item : awaitTask(api.collections(ListQuery(1, 100))).rows)
        for (const CollectionLog &l : awaitTask(api.collection(item.id)).logs)
            results << readableText(l.result);
    EXPECT_TRUE(results.contains(QStringLiteral("Добавлен в очередь: просроченный долг")))
        << results.join(u'|').toStdString();
}

// A cash order prints its entry's comment as the reader reads it: a comment the demo keeps coded (a
// handover's, a transfer's, the seed's) comes out in words of the order's language, never as a code.
TEST_F(DemoWording, ACashOrderPrintsACodedCommentInWords)
{
    signIn(QStringLiteral("zevardor"));
    const MoneyRecord *coded = nullptr;
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.account.type == AccountType::Cashbox && isCodedText(r.comment)) {
            coded = &r;
            break;
        }
    ASSERT_NE(coded, nullptr) << "the seed keeps no coded comment on a cash entry";
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const std::optional<QString> text = pdfToText(awaitTask(api.receiptPdf(coded->id)));
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        const QString flat = text->simplified();
        EXPECT_FALSE(flat.contains(QStringLiteral("orv-text"))) << flat.toStdString();
        EXPECT_TRUE(flat.contains(readableTextIn(lang, coded->comment).simplified()))
            << readableTextIn(lang, coded->comment).toStdString() << "\n in: " << flat.toStdString();
    }
}

} // namespace language_test
