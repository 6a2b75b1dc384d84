// The demo answers as a server that honours the request's language: its refusals, field messages,
// labels and task titles reach a Russian or English screen in that language, never in Uzbek, and an
// Uzbek screen keeps the demo's own wording.
#include "api/models/dashboard.h"
#include "api/models/money_drafts.h"
#include "api/models/outflow.h"
#include "demo_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"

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
        cash.expenseCategoryId = ledger().cat(QStringLiteral("Ijaradan tushum"))->id;
        out.push_back(refusal(api.createMoney(cash, QUuid::createUuid().toString())));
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
        shown << r.operationLabel;
    shown << awaitTask(api.moneyDetail(journal.rows.front().id)).operationLabel;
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

INSTANTIATE_TEST_SUITE_P(ThreeLanguages, DemoLanguage, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En));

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
    cash.expenseCategoryId = ledger().cat(QStringLiteral("Ijaradan tushum"))->id;
    const ApiError e = refusal(api.createMoney(cash, QUuid::createUuid().toString()));
    EXPECT_EQ(e.fieldError(QStringLiteral("date")), QStringLiteral("Naqd yozuv faqat bugungi sana bilan"));

    LangGuard english(AppLang::En);
    const ApiError en = refusal(api.createMoney(cash, QUuid::createUuid().toString()));
    EXPECT_EQ(en.fieldError(QStringLiteral("date")), QStringLiteral("A cash entry can only be dated today"));
}

} // namespace language_test
