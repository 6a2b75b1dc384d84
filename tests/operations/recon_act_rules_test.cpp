/*
 * Pins down the plain functions in recon_act that decide what the reconciliation act screen shows:
 * the next statuses, the closing side, the save scope, the PDF name and the requisite labels. Most
 * tests run a table of inputs through one function and compare exact results, so a changed wording
 * key, order or format fails here first. No screen or server is needed, because each function
 * works from its arguments, and the texts also depend on the interface language in force.
 */
#include "api/models/nettings.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/operations/recon_act_rules.h"

#include <gtest/gtest.h>

namespace recon_act_rules_test {

using namespace orv;

// The lists are compared as vectors, so their order counts as well as their content. Disputed
// leads back to itself, which lets a dispute be entered again, while Confirmed and Preview lead
// nowhere.
TEST(ReconActRules, StatusChangesFollowTheTable)
{
    using S = ReconStatus;
    const std::pair<S, std::vector<S>> cases[] = {
        {S::Draft, {S::Sent, S::Confirmed, S::Disputed}},
        {S::Sent, {S::Confirmed, S::Disputed}},
        {S::Disputed, {S::Sent, S::Confirmed, S::Disputed}},
        {S::Confirmed, {}},
        {S::Preview, {}},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(recon_act::nextStatuses(from), to) << int(from);
    EXPECT_EQ(recon_act::statusLabel(S::Disputed), orv::tr("f2g.act.status.disputed"));
    EXPECT_EQ(recon_act::statusTone(S::Confirmed), Tone::Success);
    EXPECT_EQ(recon_act::statusTone(S::Draft), Tone::Neutral);
}

TEST(ReconActRules, TheClosingSideComesFromTheActOrTheSign)
{
    // With no side given, the sign of the closing decides: -5 means we owe, 0 is settled, 12 means
    // the other party owes, worded by the supplier flag. A given side wins over the sign, so 12
    // with we_owe still reads as our debt. An unknown side does not fall back to the sign: -3 with
    // odd reads as settled.
    const std::tuple<const char *, const char *, bool, const char *> cases[] = {
        {"-5", "", false, "f2g.act.side.weOwe"},
        {"0", "", false, "f2g.act.side.settled"},
        {"12", "", false, "f2g.act.side.customerOwes"},
        {"12", "", true, "f2g.act.side.supplierOwes"},
        {"12", "we_owe", true, "f2g.act.side.weOwe"},
        {"-3", "odd", false, "f2g.act.side.settled"},
    };
    for (const auto &[closing, side, supplier, key] : cases) {
        ReconAct act;
        act.closing = Money::parse(QString::fromLatin1(closing));
        act.closingSide = QString::fromLatin1(side);
        EXPECT_EQ(recon_act::closingSideText(act, supplier), orv::tr(key)) << closing << side;
    }
}

TEST(ReconActRules, TheSaveScopeNamesTheActOfOneCounterpartyAndPeriod)
{
    const QDate from(2026, 1, 1), to(2026, 12, 15);
    const QString scope = recon_act::saveScope(QStringLiteral("customer"), 12, from, to);
    EXPECT_EQ(scope, QStringLiteral("recon_act.create:customer:12:2026-01-01:2026-12-15"));
    EXPECT_NE(recon_act::saveScope(QStringLiteral("customer"), 12, from, to.addDays(-1)), scope);
    EXPECT_NE(recon_act::saveScope(QStringLiteral("supplier"), 12, from, to), scope);
    EXPECT_NE(recon_act::saveScope(QStringLiteral("customer"), 13, from, to), scope);
    // Invalid dates still give a well-formed scope, because each is written as 2000-01-01.
    EXPECT_EQ(recon_act::saveScope(QStringLiteral("supplier"), 3, QDate(), QDate()),
              QStringLiteral("recon_act.create:supplier:3:2000-01-01:2000-01-01"));
}

// The act number comes from the server: it names the file only after it was made safe.
TEST(ReconActRules, ThePdfNameIsTheNumberMadeSafe)
{
    // Slashes and backslashes become underscores while dots stay, and a blank number gives way to
    // the act's id. The fixed prefix keeps a device name such as CON from being the whole file
    // name. The expected prefix is the Uzbek one, so these rows rely on Uzbek being the language
    // in force.
    const std::tuple<const char *, qint64, const char *> cases[] = {
        {"AS-2026/0012", 5, "solishtirish-dalolatnomasi-AS-2026_0012.pdf"},
        {"..\\..\\evil", 5, "solishtirish-dalolatnomasi-.._.._evil.pdf"},
        {"", 42, "solishtirish-dalolatnomasi-42.pdf"},
        {"   ", 42, "solishtirish-dalolatnomasi-42.pdf"},
        {"CON", 9, "solishtirish-dalolatnomasi-CON.pdf"},
    };
    for (const auto &[number, id, expected] : cases) {
        ReconAct act;
        act.id = id;
        act.number = QString::fromLatin1(number);
        const QString name = recon_act::pdfFileName(act);
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\')) << number;
        EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf"))) << number;
        EXPECT_EQ(name, QString::fromLatin1(expected)) << number << " -> " << name.toStdString();
    }
}

// The file is named in the words of the interface language, the Uzbek one in Uzbek.
TEST(ReconActRules, ThePdfNameSpeaksTheInterfaceLanguage)
{
    ReconAct act;
    act.id = 7;
    act.number = QStringLiteral("AS-7");
    const std::pair<AppLang, const char16_t *> cases[] = {
        {AppLang::Uz, u"solishtirish-dalolatnomasi-AS-7.pdf"},
        {AppLang::Ru, u"акт-сверки-AS-7.pdf"},
        {AppLang::En, u"reconciliation-act-AS-7.pdf"},
    };
    for (const auto &[lang, expected] : cases) {
        // The language is set before the name is built because pdfFileName reads it on every call:
        // the same act yields three names.
        test::LangGuard guard(lang);
        EXPECT_EQ(recon_act::pdfFileName(act), QString::fromUtf16(expected));
    }
}

TEST(ReconActRules, RequisiteKeysHaveLabels)
{
    EXPECT_EQ(recon_act::requisiteLabel(QStringLiteral("inn")), orv::tr("f2g.req.tin"));
    EXPECT_EQ(recon_act::requisiteLabel(QStringLiteral("tin")), orv::tr("f2g.req.tin"));
    EXPECT_EQ(recon_act::requisiteLabel(QStringLiteral("bank_account")), orv::tr("f2g.req.account"));
    // A key without a label of its own is shown as it came.
    EXPECT_EQ(recon_act::requisiteLabel(QStringLiteral("swift")), QStringLiteral("swift"));
}

} // namespace recon_act_rules_test
