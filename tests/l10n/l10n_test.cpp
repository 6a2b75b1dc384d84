#include "l10n/l10n.h"
#include "l10n/text_table.h"

#include <gtest/gtest.h>

#include <vector>
#include "support/lang_guard.h"

namespace l10n_test {

using namespace orv;
using orv::test::LangGuard;

namespace {


std::string u8(const QString &s)
{
    return s.toStdString();
}

std::string filled(const char *text, const TrParams &params)
{
    return u8(L10n::fill(QString::fromUtf8(text), params));
}

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

} // namespace

TEST(L10n, LooksTheKeyUpInTheActiveLanguage)
{
    const std::pair<AppLang, const char *> cases[] = {
        {AppLang::Uz, "Bosh panel"}, {AppLang::Ru, "Главная"}, {AppLang::En, "Dashboard"}};
    for (const auto &[lang, want] : cases) {
        LangGuard g(lang);
        EXPECT_EQ(u8(tr("nav.dashboard")), want);
        EXPECT_EQ(u8(L10n::t("nav.dashboard")), want);
    }
    // Nothing is cached: the same call after a change of language gives the new text.
    LangGuard g(AppLang::Ru);
    const QString before = tr("nav.dashboard");
    L10n::setLang(AppLang::En);
    EXPECT_EQ(u8(before), "Главная");
    EXPECT_EQ(u8(tr("nav.dashboard")), "Dashboard");
}

TEST(L10n, AKeyNoTableHoldsShowsItself)
{
    for (AppLang lang : kLangs) {
        LangGuard g(lang);
        EXPECT_EQ(u8(tr("no.such.key")), "no.such.key");
        EXPECT_EQ(u8(tr("")), "");
        // The key stands in for the text, so its placeholders are filled like any other.
        EXPECT_EQ(u8(tr("no.such.{n}", {{q("n"), 5}})), "no.such.5");
    }
    EXPECT_FALSE(L10n::has("no.such.key"));
    EXPECT_TRUE(L10n::textIn(AppLang::Ru, "no.such.key").isNull());
    EXPECT_FALSE(L10n::hasIn(AppLang::En, "no.such.key"));
}

// The shipped tables hold every key in all three languages, so the fallback to Uzbek cannot be seen
// through tr(); it is the row rule that tr() applies, tested here on rows made for the purpose.
TEST(L10n, AnEntryMissingFromTheActiveTableFallsBackToUzbek)
{
    const texts::TextRow uzOnly{"x.only", u"faqat", u"", u""};
    const texts::TextRow full{"x.full", u"uz", u"ru", u"en"};
    const texts::TextRow noEnglish{"x.noEn", u"uz", u"ru", u""};

    EXPECT_TRUE(texts::textFor(uzOnly, position(AppLang::Ru)) == u"faqat");
    EXPECT_TRUE(texts::textFor(uzOnly, position(AppLang::En)) == u"faqat");
    EXPECT_TRUE(texts::textFor(uzOnly, position(AppLang::Uz)) == u"faqat");
    EXPECT_TRUE(texts::textFor(noEnglish, position(AppLang::En)) == u"uz");
    EXPECT_TRUE(texts::textFor(noEnglish, position(AppLang::Ru)) == u"ru");
    EXPECT_TRUE(texts::textFor(full, position(AppLang::En)) == u"en");
    // Position 2 or more is English, anything below 1 Uzbek.
    EXPECT_TRUE(texts::textFor(full, 7) == u"en");
    EXPECT_TRUE(texts::textFor(full, -1) == u"uz");
}

TEST(L10n, EveryShippedKeyHasAllThreeTexts)
{
    std::string incomplete;
    for (std::size_t i = 0; i < texts::kRowCount; ++i) {
        const texts::TextRow &r = texts::kRows[i];
        if (r.uz.empty() || r.ru.empty() || r.en.empty())
            incomplete += std::string(r.key) + ' ';
    }
    EXPECT_EQ(incomplete, "");
    for (AppLang lang : kLangs) {
        EXPECT_TRUE(L10n::hasIn(lang, "nav.dashboard"));
        EXPECT_FALSE(L10n::textIn(lang, "nav.dashboard").isEmpty());
    }
    EXPECT_EQ(u8(L10n::textIn(AppLang::Ru, "set.lang")), "Язык");
}

TEST(L10n, PlaceholdersOfCheckN)
{
    LangGuard g(AppLang::Uz);
    EXPECT_EQ(u8(tr("check.n", {{q("n"), 5}})), "5 ta");
    EXPECT_EQ(u8(tr("check.n", {{q("n"), QVariant()}})), " ta");
    EXPECT_EQ(u8(tr("check.n")), "{n} ta");
    EXPECT_EQ(u8(tr("check.n", {})), "{n} ta");
    EXPECT_EQ(u8(tr("check.n", {{q("m"), 5}})), "{n} ta");
    L10n::setLang(AppLang::Ru);
    EXPECT_EQ(u8(tr("check.n", {{q("n"), 12}})), "12 шт.");
}

TEST(L10n, FillReplacesLiterallyInParameterOrder)
{
    // Every occurrence, literally: no pattern syntax in names or values.
    EXPECT_EQ(filled("{a} and {a}", {{q("a"), q("x")}}), "x and x");
    EXPECT_EQ(filled("{a.b*}", {{q("a.b*"), q("$1\\0")}}), "$1\\0");
    // A value holding another placeholder is filled again only when that parameter comes later.
    EXPECT_EQ(filled("{a}-{b}", {{q("a"), q("{b}")}, {q("b"), q("X")}}), "X-X");
    EXPECT_EQ(filled("{a}-{b}", {{q("b"), q("X")}, {q("a"), q("{b}")}}), "{b}-X");
    // A value holding its own placeholder is not expanded forever.
    EXPECT_EQ(filled("{a}", {{q("a"), q("{a}{a}")}}), "{a}{a}");
    // Parameters without a placeholder are ignored; placeholders without a parameter stay.
    EXPECT_EQ(filled("{a} {c}", {{q("a"), 1}, {q("b"), 2}}), "1 {c}");
    EXPECT_EQ(filled("{A}", {{q("a"), 1}}), "{A}");
}

TEST(L10n, ParameterValuesUseTheirTextForm)
{
    const std::pair<QVariant, const char *> cases[] = {
        {QVariant(), ""},         {QVariant(QString()), ""},
        {QVariant(q("")), ""},    {QVariant(q("1 500 soʻm")), "1 500 soʻm"},
        {QVariant(5), "5"},       {QVariant(qint64(-9007199254740993)), "-9007199254740993"},
        {QVariant(2.5), "2.5"},   {QVariant(5.0), "5.0"},
        {QVariant(true), "true"},
    };
    for (const auto &[value, want] : cases)
        EXPECT_EQ(filled("[{v}]", {{q("v"), value}}), std::string("[") + want + "]") << want;
}

TEST(L10n, LanguageCodesLabelsAndLocale)
{
    const std::pair<QString, AppLang> codes[] = {
        {q("uz"), AppLang::Uz},    {q("ru"), AppLang::Ru},  {q("en"), AppLang::En},
        {q("RU"), AppLang::Uz},    {q(""), AppLang::Uz},    {QString(), AppLang::Uz},
        {q("ru-RU"), AppLang::Uz}, {q(" ru"), AppLang::Uz}, {q("de"), AppLang::Uz},
    };
    for (const auto &[text, want] : codes)
        EXPECT_EQ(appLangFromCode(text), want) << u8(text);

    EXPECT_EQ(u8(label(AppLang::Uz)), "Oʻzbekcha");
    EXPECT_EQ(u8(label(AppLang::Ru)), "Русский");
    EXPECT_EQ(u8(label(AppLang::En)), "English");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(appLangFromCode(code(kLangs[i])), kLangs[i]);
        EXPECT_EQ(position(kLangs[i]), i);
    }

    // QLocale always resolves a territory; its BCP 47 name leaves out the likely one, so a locale
    // made from the bare code names the language alone.
    const std::pair<AppLang, QLocale::Language> locales[] = {
        {AppLang::Uz, QLocale::Uzbek}, {AppLang::Ru, QLocale::Russian}, {AppLang::En, QLocale::English}};
    for (const auto &[lang, language] : locales) {
        LangGuard g(lang);
        const QLocale l = L10n::locale();
        EXPECT_EQ(l.language(), language);
        EXPECT_EQ(u8(l.bcp47Name()), u8(code(lang)));
    }
    LangGuard g(AppLang::Uz);
    EXPECT_EQ(L10n::locale().script(), QLocale::LatinScript);
}

TEST(L10n, SettingTheActiveLanguageNotifiesNobody)
{
    LangGuard g(AppLang::Uz);
    std::vector<AppLang> heard;
    const auto c = QObject::connect(&L10n::notifier(), &L10n::changed, [&](AppLang l) {
        // Listeners run inside the write and already see the new language.
        EXPECT_EQ(L10n::lang(), l);
        heard.push_back(l);
    });
    EXPECT_EQ(L10n::setLang(AppLang::Uz), AppLang::Uz);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(L10n::setLang(AppLang::Ru), AppLang::Ru);
    EXPECT_EQ(L10n::setLang(AppLang::Ru), AppLang::Ru);
    EXPECT_EQ(L10n::setLang(AppLang::En), AppLang::En);
    QObject::disconnect(c);
    EXPECT_EQ(heard, (std::vector<AppLang>{AppLang::Ru, AppLang::En}));
    EXPECT_EQ(L10n::lang(), AppLang::En);
}

} // namespace l10n_test
