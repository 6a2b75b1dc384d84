// The audit log's two text rules: the details line and the action label.
#include "api/models/audit_words.h"
#include "api/models/security_records.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "money/money.h"
#include "screens/security/security_texts.h"

#include <gtest/gtest.h>

namespace audit_text_test {

using namespace orv;
using orv::test::LangGuard;

TEST(AuditDetails, SkipsEmptyValuesAndJoinsNestedMapsAndLists)
{
    struct Case
    {
        const char *what;
        Json details;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"empty note and an unknown key", Json::parse(R"({"note":"","weight":150000})"), "weight: 150000"},
        {"nested map", Json::parse(R"({"changes":{"title":"Kassa","old":"","limit":5},"by":"ana"})"),
         "changes: title: Kassa, limit: 5 \u00B7 by: ana"},
        {"list", Json::parse(R"({"ids":[3,4,5]})"), "ids: 3, 4, 5"},
        {"every kind of empty", Json::parse(R"({"a":null,"b":"","c":{},"d":[]})"), ""},
        {"order kept", Json::parse(R"({"z":1,"a":"x"})"), "z: 1 \u00B7 a: x"},
        {"not a map", Json::parse(R"([1,2])"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auditDetails(c.details), QString::fromUtf8(c.expected)) << c.what;
}

// The log's own words read as words: named keys, amounts written as amounts, named codes; a masked
// amount and an unnamed code stay as they came.
TEST(AuditDetails, NamesKeysAmountsAndCodes)
{
    const QString sep = QStringLiteral(" \u00B7 ");
    const auto key = [](const char *k) { return orv::tr(std::string("f2g.audit.key.") + k) + QStringLiteral(": "); };
    struct Case
    {
        const char *json;
        QString expected;
    };
    const std::vector<Case> cases{
        // The figures first and the free text last: a cell cut short cuts the text, not an amount.
        {R"({"number":"KR-1041","amount":"1250000.00"})",
         key("amount") + Fmt::amount(Money::som(1250000)) + sep + key("number") + QStringLiteral("KR-1041")},
        {R"({"reason":"Long words","number":"KR-1","amount":5})",
         key("amount") + Fmt::amount(Money::som(5)) + sep + key("number") + QStringLiteral("KR-1") + sep +
             key("reason") + QStringLiteral("Long words")},
        // A comment the server keeps coded reads in the screen's language.
        {R"({"reason":"orv-text:sys.handoverCash?number=NT-00103"})",
         key("reason") + orv::tr("sys.handoverCash", {{QStringLiteral("number"), QStringLiteral("NT-00103")}})},
        {R"({"amount":150000})", key("amount") + Fmt::amount(Money::som(150000))},
        {R"({"amount":"\u2022\u2022\u2022"})", key("amount") + QStringLiteral("\u2022\u2022\u2022")},
        {R"({"channel":"call"})", key("channel") + orv::tr("f2g.audit.value.channel.call")},
        {R"({"channel":"pigeon"})", key("channel") + QStringLiteral("pigeon")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auditDetails(Json::parse(c.json)), c.expected) << c.json;
    EXPECT_NE(orv::tr("f2g.audit.key.amount"), QStringLiteral("f2g.audit.key.amount"));
}

TEST(AuditObject, NamesTheTypeAndItsId)
{
    AuditLogRow row;
    EXPECT_EQ(auditObject(row), QStringLiteral("\u2014"));
    row.entityType = QStringLiteral("cashboxes");
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cashboxes"));
    row.entityId = 3;
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cashboxes") + QStringLiteral(" #3"));
    row.entityType = QStringLiteral("spaceships");
    EXPECT_EQ(auditObject(row), QStringLiteral("spaceships #3"));
}

// An object the log names as its own screen does reads by that name, not by its id, and the name is
// not repeated among the details.
TEST(AuditObject, NamesTheObjectAsItsScreenDoes)
{
    AuditLogRow row;
    row.entityType = QStringLiteral("cash_handover");
    row.entityId = 7011;
    row.details = Json::parse(R"({"object":{"number":"NT-00103"},"note":"ok"})");
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cash_handover") + QStringLiteral(" NT-00103"));
    EXPECT_EQ(auditDetails(row.details), orv::tr("f2g.audit.key.note") == QStringLiteral("f2g.audit.key.note")
                                             ? QStringLiteral("note: ok")
                                             : orv::tr("f2g.audit.key.note") + QStringLiteral(": ok"));
    row.details = Json::parse(R"({"object":{"report":"money","format":"csv"}})");
    row.entityType = QStringLiteral("export");
    row.entityId.reset();
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.export") + QStringLiteral(" money \u00B7 csv"));
}

// What the demo and the server record, read in each language: amounts as amounts, days and months as
// the reader writes them, decisions, requested actions, methods, roles and yes or no as words, an
// object by what users know it by. "{a}" and "{b}" stand for the amounts as the app writes them.
TEST(AuditWords, EntriesReadInTheReadersLanguage)
{
    struct Case
    {
        const char *type;
        const char *details;
        const char *object[3];  // uz, ru, en
        const char *words[3];   // uz, ru, en
        const char *amounts[2]; // what {a} and {b} stand for
    };
    const std::vector<Case> cases{
        {"cash_shift",
         R"({"object":{"name":"Asosiy kassa"},"counted":"16656000.00","difference":"-5000.50"})",
         {"Kassa smenasi Asosiy kassa", "Кассовая смена Asosiy kassa", "Cash shift Asosiy kassa"},
         {"Sanalgan: {a} \u00B7 Farq: {b}", "Пересчитано: {a} \u00B7 Разница: {b}", "Counted: {a} \u00B7 Difference: {b}"},
         {"16656000.00", "-5000.50"}},
        {"approval", R"({"object":{"kind":"money.storno"},"decision":"approved"})",
         {"Tasdiq Yozuvni storno qilish", "Согласование Сторно записи", "Approval Entry reversal"},
         {"Qaror: Tasdiqlandi", "Решение: Утверждено", "Decision: Approved"},
         {}},
        // A subject says more than the kind: the kind gives way to it.
        {"approval", R"({"object":{"kind":"money.storno","subject":"KR-1041"},"decision":"rejected"})",
         {"Tasdiq KR-1041", "Согласование KR-1041", "Approval KR-1041"},
         {"Qaror: Rad etildi", "Решение: Отклонено", "Decision: Rejected"},
         {}},
        {"money_record",
         R"({"object":{"number":"KR-1041","amount":"1250000.00"},"action":"delete","reason":"ikki marta"})",
         {"Pul yozuvi KR-1041 \u00B7 {a}", "Денежная запись KR-1041 \u00B7 {a}", "Money entry KR-1041 \u00B7 {a}"},
         {"Soʻralgan amal: Oʻchirish \u00B7 Sabab: ikki marta", "Запрошено: Удаление \u00B7 Причина: ikki marta",
          "Requested: Deletion \u00B7 Reason: ikki marta"},
         {"1250000.00"}},
        {"day", R"({"object":{"date":"2026-12-16"},"version":2})",
         {"Kun 16.12.2026", "День 16.12.2026", "Day 16.12.2026"},
         {"Versiya: 2", "Версия: 2", "Version: 2"},
         {}},
        {"installment_plan", R"({"object":{"order":"T-99101","version":2}})",
         {"Muddatli toʻlov T-99101 \u00B7 Versiya 2", "Рассрочка T-99101 \u00B7 Версия 2",
          "Installment plan T-99101 \u00B7 Version 2"},
         {"", "", ""},
         {}},
        {"user", R"({"object":{"name":"Aziz Karimov"},"added":["cashier"],"removed":[]})",
         {"Foydalanuvchi Aziz Karimov", "Пользователь Aziz Karimov", "User Aziz Karimov"},
         {"Qoʻshildi: Kassir", "Добавлено: Кассир", "Added: Cashier"},
         {}},
        // The ids the wire gives stand behind the names the entry also holds.
        {"cashbox", R"({"object":{"name":"Filial"},"user_ids":[508,508,501],"cashiers":["Dilnoza","Aziz"]})",
         {"Kassa Filial", "Касса Filial", "Cashbox Filial"},
         {"Kassirlar: Dilnoza, Aziz", "Кассиры: Dilnoza, Aziz", "Cashiers: Dilnoza, Aziz"},
         {}},
        {"cashbox", R"({"object":{"name":"Filial"},"method":"card","is_active":false})",
         {"Kassa Filial", "Касса Filial", "Cashbox Filial"},
         {"Toʻlov usuli: Karta \u00B7 Faol: Yoʻq", "Способ оплаты: Карта \u00B7 Активна: Нет",
          "Payment method: Card \u00B7 Active: No"},
         {}},
        {"period", R"({"locked_until":"2026-01-31","reopened_months":["2026-02","2026-03"]})",
         {"Davr", "Период", "Period"},
         {"Qulflangan sana: 31.01.2026 \u00B7 Qulfi ochilgan oylar: Fevral 2026, Mart 2026",
          "Заблокировано по: 31.01.2026 \u00B7 Разблокированные месяцы: Февраль 2026, Март 2026",
          "Locked until: 31.01.2026 \u00B7 Months unlocked: February 2026, March 2026"},
         {}},
        // How a user met an alert call is a response of theirs, not a requested action.
        {"alert", R"({"object":{"name":"Toʻlov muddati"},"response":"missed"})",
         {"Ogohlantirish qoʻngʻirogʻi Toʻlov muddati", "Оповещение Toʻlov muddati", "Alert call Toʻlov muddati"},
         {"Javob: Oʻtkazib yuborildi", "Ответ: Пропущено", "Response: Missed"},
         {}},
        {"cash_handover", R"({"object":{"number":"NT-00103","customer":"Aziz Savdo","amount":"250000.00"}})",
         {"Naqd topshirish NT-00103 \u00B7 Aziz Savdo \u00B7 {a}", "Сдача наличных NT-00103 \u00B7 Aziz Savdo \u00B7 {a}",
          "Cash handover NT-00103 \u00B7 Aziz Savdo \u00B7 {a}"},
         {"", "", ""},
         {"250000.00"}},
    };
    const AppLang langs[3] = {AppLang::Uz, AppLang::Ru, AppLang::En};
    for (const Case &c : cases)
        for (int l = 0; l < 3; ++l) {
            LangGuard guard(langs[l]);
            const auto filled = [&c](const char *text) {
                QString out = QString::fromUtf8(text);
                if (c.amounts[0])
                    out.replace(QStringLiteral("{a}"), Fmt::amount(*Money::tryParse(QString::fromLatin1(c.amounts[0]))));
                if (c.amounts[1])
                    out.replace(QStringLiteral("{b}"), Fmt::amount(*Money::tryParse(QString::fromLatin1(c.amounts[1]))));
                return out;
            };
            AuditLogRow row;
            row.entityType = QString::fromLatin1(c.type);
            row.details = Json::parse(c.details);
            EXPECT_EQ(auditObject(row), filled(c.object[l])) << c.details << " in language " << l;
            EXPECT_EQ(auditDetails(row.details), filled(c.words[l])) << c.details << " in language " << l;
        }
}

TEST(AuditActionLabel, ServerLabelThenTextTableThenTheCode)
{
    AuditLogRow row;
    row.action = QStringLiteral("money.storno");
    row.actionLabel = QStringLiteral("Storno qilindi");
    EXPECT_EQ(auditActionLabel(row), u"Storno qilindi");
    row.actionLabel.clear();
    EXPECT_EQ(auditActionLabel(row), orv::tr("f2g.audit.action.money.storno"));
    row.action = QStringLiteral("weird.unknown_action");
    EXPECT_EQ(auditActionLabel(row), u"weird.unknown_action");
}

TEST(AuditMask, MaskedDetailsAreFlaggedEvenWithoutTheFlag)
{
    struct Case
    {
        const char *json;
        bool masked;
    };
    const std::vector<Case> cases{
        {R"({"id":1,"details":{"card":"8600 **** 1234"}})", true},
        {R"({"id":1,"details":{"card":"8600 \u2022\u2022\u2022 1234"}})", true},
        {R"({"id":1,"details":{"card":"8600 ** 1234"}})", false},
        {R"({"id":1,"masked":true})", true},
        {R"({"id":1,"masked_fields":["amount"]})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuditLogRow::fromJson(Json::parse(c.json)).hasMask(), c.masked) << c.json;
}

} // namespace audit_text_test

namespace audit_text_test {

// The details line is cut into the facts an entry gives (read whole on the screen, the row as tall as
// they need) and the text a person typed (which may give way to "…"): every entry of the line is one
// of them, in the line's words and order, so the screen and the exported file read the same line; an
// amount, a name, a day, a number, a masked figure or a key nobody named is a fact, only typed words are
// text.
TEST(AuditDetails, SplitsTheLineIntoFactsAndTypedTextLosingNothing)
{
    const Json details = Json::parse(R"({
        "comment": "kassaga qaytarildi",
        "amount": "1250000.00",
        "reason": "xato summa",
        "employee": "Usmonova Dilnoza",
        "note": "tekshirildi",
        "date": "2026-12-16",
        "description": "oy oxiri",
        "number": "KR-2026-12-0041",
        "purpose": "ijara",
        "counted": "***",
        "weight": 150000,
        "object": {"name": "Kassa 1"},
        "user_ids": [3, 4],
        "cashiers": ["Ali", "Vali"]
    })");
    const std::vector<AuditDetail> entries = auditDetailEntries(details);
    QStringList texts;
    std::map<QString, bool> typed;
    for (const AuditDetail &d : entries) {
        texts << d.text;
        typed[d.text.section(QStringLiteral(": "), 0, 0)] = d.freeText;
    }
    EXPECT_EQ(texts.join(QStringLiteral(" \u00B7 ")), auditDetails(details));
    // The object is the object column's, the ids the cashiers name are left out; all else stands.
    EXPECT_EQ(entries.size(), std::size_t(12)) << texts.join(u'|').toStdString();
    const auto key = [](const char *k) {
        const QString text = orv::tr(std::string("f2g.audit.key.") + k);
        return text == QString::fromStdString(std::string("f2g.audit.key.") + k) ? QString::fromLatin1(k) : text;
    };
    for (const char *fact : {"amount", "employee", "date", "number", "counted", "weight", "cashiers"}) {
        ASSERT_TRUE(typed.count(key(fact))) << fact;
        EXPECT_FALSE(typed[key(fact)]) << fact << " is a fact, read whole";
    }
    for (const char *text : {"comment", "reason", "note", "description", "purpose"}) {
        ASSERT_TRUE(typed.count(key(text))) << text;
        EXPECT_TRUE(typed[key(text)]) << text << " is typed text";
    }
    // The amounts first, the typed text last.
    ASSERT_GE(entries.size(), std::size_t(2));
    EXPECT_EQ(entries.front().text.section(QStringLiteral(": "), 0, 0), key("amount"));
    EXPECT_TRUE(entries.back().freeText);
}

} // namespace audit_text_test
