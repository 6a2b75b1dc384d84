/*
 * Turns a text key with parameters into one string and back into words of a chosen language.
 * codedParts() is the strict reader behind both the display functions and isCodedText(): a string
 * that fails any of its checks counts as plain text and is returned unchanged. codedWords()
 * resolves nested parameters before the text around them.
 */
#include "l10n/coded_text.h"

#include "l10n/l10n.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace orv {

namespace {

constexpr QStringView kCodedPrefix = u"orv-text:";
// A parameter holds at most this many coded texts inside each other; deeper ones stay as they are.
constexpr int kMaxDepth = 4;

struct CodedParts
{
    std::string key;
    TrParams params;
};

// Allows ASCII letters, digits and underscores, starting with a letter. Dots pass only in keys, so
// "acc.zarvi.pin" is a valid key but not a parameter name.
bool codedName(QStringView name, bool dotted)
{
    if (name.isEmpty() || !(name.front().isLetter() && name.front().unicode() < 0x80))
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_';
        if (!plain && !(dotted && c == u'.'))
            return false;
    }
    return true;
}

std::optional<CodedParts> codedParts(const QString &text)
{
    if (!text.startsWith(kCodedPrefix))
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(kCodedPrefix.size());
    const qsizetype query = rest.indexOf(u'?');
    const QStringView key = query < 0 ? rest : rest.left(query);
    if (!codedName(key, true))
        return std::nullopt;
    CodedParts out;
    out.key = key.toString().toStdString();
    if (!L10n::has(out.key))
        return std::nullopt;
    if (query < 0)
        return out;
    // Splitting comes before decoding, so an encoded & or = inside a value cannot break the pairs
    // apart.
    for (const QStringView pair : rest.mid(query + 1).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QStringView name = eq < 0 ? pair : pair.left(eq);
        if (!codedName(name, false))
            return std::nullopt;
        const QString value =
            eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toString().toUtf8());
        out.params.append({name.toString(), value});
    }
    return out;
}

// The words of a coded text in `lang`, or in the active language when none is given.
QString codedWords(const QString &text, int depth, std::optional<AppLang> lang)
{
    std::optional<CodedParts> parsed = codedParts(text);
    if (!parsed)
        return text;
    // The outer text has depth 0, so parameters are resolved down to depth 4. The bound ends the
    // recursion on deeply nested input.
    if (depth < kMaxDepth)
        for (auto &[name, value] : parsed->params)
            value = codedWords(value.toString(), depth + 1, lang);
    if (!lang)
        return L10n::t(parsed->key, parsed->params);
    // A null text means this language lacks the key; the Uzbek wording then stands in.
    QString words = L10n::textIn(*lang, parsed->key);
    if (words.isNull())
        words = L10n::textIn(AppLang::Uz, parsed->key);
    return L10n::fill(words, parsed->params);
}

} // namespace

QString codedText(std::string_view key, const TrParams &params)
{
    QString out = kCodedPrefix.toString() + QString::fromUtf8(key.data(), qsizetype(key.size()));
    QChar sep = u'?';
    for (const auto &[name, value] : params) {
        // A null value is left out and sep stays "?", so the first parameter written still opens
        // the list. Key a.b with n = "x y" gives "orv-text:a.b?n=x%20y".
        if (value.isNull())
            continue;
        out += sep + name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value.toString()));
        sep = u'&';
    }
    return out;
}

QString readableText(const QString &text)
{
    return codedWords(text, 0, std::nullopt);
}

QString readableTextIn(AppLang lang, const QString &text)
{
    return codedWords(text, 0, lang);
}

bool isCodedText(const QString &text)
{
    return codedParts(text).has_value();
}

} // namespace orv
