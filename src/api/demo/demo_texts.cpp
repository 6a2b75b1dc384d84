#include "api/demo/demo_texts.h"

#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/text_table.h"
#include "money/format.h"

#include <QHash>
#include <QSet>

#include <string_view>

namespace orv {

namespace {

constexpr std::string_view kDemoPrefix = "demo.";

// Some of the demo's older texts write oʻ and gʻ with a quotation mark (U+2018); the table writes the
// letter (U+02BB). Both find the same row.
QString uzbekForm(QString text)
{
    return text.replace(QChar(0x2018), QChar(0x02BB));
}

struct DemoTextIndex
{
    // The Uzbek text of every "demo." row → its key.
    QHash<QString, std::string_view> byUzbek;
    // The Russian and English texts of those rows: a message already in one of them is kept.
    QSet<QString> translated;
};

const DemoTextIndex &demoTextIndex()
{
    static const DemoTextIndex index = [] {
        DemoTextIndex out;
        for (std::size_t i = 0; i < texts::kRowCount; ++i) {
            const texts::TextRow &row = texts::kRows[i];
            if (!row.key.starts_with(kDemoPrefix))
                continue;
            const QString uz = QString::fromUtf16(row.uz.data(), qsizetype(row.uz.size()));
            out.byUzbek.insert(uzbekForm(uz), row.key);
            out.translated.insert(QString::fromUtf16(row.ru.data(), qsizetype(row.ru.size())));
            out.translated.insert(QString::fromUtf16(row.en.data(), qsizetype(row.en.size())));
        }
        return out;
    }();
    return index;
}

std::optional<QString> codeText(const QString &code)
{
    if (code.isEmpty())
        return std::nullopt;
    if (std::optional<QString> known = ApiError::known(code))
        return known;
    // The feature pack's codes have their texts under a family of their own.
    const std::string key = "f2g.err." + code.toStdString();
    if (L10n::hasIn(AppLang::Uz, key))
        return L10n::t(key);
    return std::nullopt;
}

} // namespace

QString demoSays(const QString &uzbek, const QString &code)
{
    if (L10n::lang() == AppLang::Uz || uzbek.isEmpty())
        return uzbek;
    const DemoTextIndex &index = demoTextIndex();
    if (index.translated.contains(uzbek))
        return uzbek;
    if (const auto it = index.byUzbek.constFind(uzbekForm(uzbek)); it != index.byUzbek.constEnd())
        return L10n::t(*it);
    if (code.isEmpty())
        return uzbek;
    return codeText(code).value_or(QString());
}

QString demoNameShown(const QString &name)
{
    static const QString ownerMark = QStringLiteral(" (egasi)");
    if (!name.endsWith(ownerMark))
        return name;
    return L10n::t("demo.owner", {{QStringLiteral("name"), name.chopped(ownerMark.size())}});
}

QString somCoded(const Money &amount)
{
    return codedText("sys.som", {{QStringLiteral("n"), Fmt::amount(amount)}});
}

ApiError demoError(QString code, QString message, int status, Json details, std::optional<FieldErrors> fields,
                   std::optional<QString> requestId)
{
    if (fields) {
        FieldErrors said;
        for (const auto &[field, messages] : *fields) {
            QStringList texts;
            for (const QString &m : messages)
                texts.append(demoSays(m));
            said.insert(field, texts);
        }
        fields = std::move(said);
    }
    QString text = demoSays(message, code);
    return ApiError(std::move(code), std::move(text), status, std::move(details), std::move(fields),
                    std::move(requestId));
}

} // namespace orv
