/*
 * Looks up interface texts by key in the constant table and fills in their parameters. A lookup
 * goes from the key through the hash index to a row, then to the column of the active language,
 * and ends in a QString that borrows the table's characters. The active language lives in the one
 * notifier object, which setLang changes and announces, so a text fetched before a change stays in
 * the old language until it is fetched again.
 */
#include "l10n/l10n.h"

#include "l10n/text_table.h"

#include <cmath>
#include <unordered_map>

namespace orv {

namespace {

// Built once, on the first lookup: key → row index. Keys and texts stay in the constant tables.
const std::unordered_map<std::string_view, std::size_t> &index()
{
    static const std::unordered_map<std::string_view, std::size_t> map = [] {
        std::unordered_map<std::string_view, std::size_t> m;
        m.reserve(texts::kRowCount * 2);
        // emplace leaves an existing entry alone, so if a key occurs twice the first row wins.
        for (std::size_t i = 0; i < texts::kRowCount; ++i)
            m.emplace(texts::kRows[i].key, i);
        return m;
    }();
    return map;
}

const texts::TextRow *row(std::string_view key)
{
    const auto &m = index();
    auto it = m.find(key);
    return it == m.end() ? nullptr : &texts::kRows[it->second];
}

std::u16string_view column(const texts::TextRow &r, int pos)
{
    // Position 2 or more selects English, 1 Russian, anything else Uzbek.
    return pos >= 2 ? r.en : pos == 1 ? r.ru : r.uz;
}

std::u16string_view column(const texts::TextRow &r, AppLang lang)
{
    return column(r, position(lang));
}

QString rawString(std::u16string_view v)
{
    // fromRawData copies nothing, so v must point into storage that outlives the QString, as the
    // constant tables do. Changing the string later, as fill does, makes Qt copy it first.
    return QString::fromRawData(reinterpret_cast<const QChar *>(v.data()), qsizetype(v.size()));
}

QString variantText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // A whole number prints without a point, so 5.0 gives "5" and becomes "5.0". Forms such as
        // 1e+20 and non-finite values stay as they are.
        if (std::isfinite(d) && !s.contains(u'.') && !s.contains(u'e'))
            s += u".0";
        return s;
    }
    default:
        return v.toString();
    }
}

} // namespace

std::u16string_view texts::textFor(const TextRow &row, int position)
{
    const std::u16string_view v = column(row, position);
    return v.empty() ? row.uz : v;
}

QString label(AppLang lang)
{
    switch (lang) {
    case AppLang::Ru:
        return QStringLiteral("Русский");
    case AppLang::En:
        return QStringLiteral("English");
    case AppLang::Uz:
        break;
    }
    return QStringLiteral("Oʻzbekcha");
}

QString code(AppLang lang)
{
    switch (lang) {
    case AppLang::Ru:
        return QStringLiteral("ru");
    case AppLang::En:
        return QStringLiteral("en");
    case AppLang::Uz:
        break;
    }
    return QStringLiteral("uz");
}

AppLang appLangFromCode(const QString &text)
{
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En})
        if (text == code(lang))
            return lang;
    return AppLang::Uz;
}

L10n &L10n::notifier()
{
    static L10n *instance = new L10n; // lives for the whole process, shared by every reader
    return *instance;
}

AppLang L10n::lang()
{
    return notifier().m_lang;
}

AppLang L10n::setLang(AppLang lang)
{
    L10n &n = notifier();
    if (n.m_lang != lang) {
        // Stored before the signal, so a slot that calls lang() or t() already sees the new
        // language.
        n.m_lang = lang;
        Q_EMIT n.changed(lang);
    }
    return lang;
}

QLocale L10n::locale()
{
    return QLocale(code(lang()));
}

QString L10n::t(std::string_view key)
{
    if (const texts::TextRow *r = row(key))
        return rawString(texts::textFor(*r, position(lang())));
    // Copied, unlike the table's texts, because the caller's key may not outlive the returned
    // string.
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

QString L10n::t(std::string_view key, const TrParams &params)
{
    return fill(t(key), params);
}

QString L10n::fill(QString text, const TrParams &params)
{
    // A value may bring in a later placeholder: with a = "{b}" and then b = "x", the text "{a}"
    // ends as "x".
    for (const auto &[name, value] : params) {
        const QString placeholder = u'{' + name + u'}';
        if (text.contains(placeholder))
            text.replace(placeholder, variantText(value));
    }
    return text;
}

bool L10n::has(std::string_view key)
{
    return row(key) != nullptr;
}

bool L10n::hasIn(AppLang lang, std::string_view key)
{
    const texts::TextRow *r = row(key);
    // Tests the language's own column without the Uzbek fallback, so t() can still find a text
    // where this is false.
    return r && !column(*r, lang).empty();
}

QString L10n::textIn(AppLang lang, std::string_view key)
{
    const texts::TextRow *r = row(key);
    if (!r || column(*r, lang).empty())
        return {};
    return rawString(column(*r, lang));
}

} // namespace orv
