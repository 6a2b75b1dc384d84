#pragma once

#include "l10n/tr.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <string_view>
#include <utility>

namespace orv {

enum class AppLang { Uz, Ru, En };

// The language's wire and preference code ("uz", "ru", "en").
QString code(AppLang lang);
// The language's own name ("Oʻzbekcha", "Русский", "English").
QString label(AppLang lang);
// First language whose code equals the text exactly; anything else is Uzbek.
AppLang appLangFromCode(const QString &code);
constexpr int position(AppLang lang) { return int(lang); }

// The active UI language and the text lookup. The language is the only process-wide state of the
// core; changes are announced through changed() on the notifier, synchronously, inside setLang.
class L10n final : public QObject
{
    Q_OBJECT
public:
    static L10n &notifier();

    static AppLang lang();
    // Setting the language that is already active announces nothing.
    static AppLang setLang(AppLang lang);
    static QLocale locale();

    // Active table, then the Uzbek table, then the key itself.
    static QString t(std::string_view key);
    static QString t(std::string_view key, const TrParams &params);
    // Replaces "{name}" for each parameter in order, literally, each on the result of the ones before.
    static QString fill(QString text, const TrParams &params);
    // Whether a table holds the key (the Uzbek table is the reference set).
    static bool has(std::string_view key);
    static bool hasIn(AppLang lang, std::string_view key);
    // The raw text of one language's table, or a null string when that table lacks the key.
    static QString textIn(AppLang lang, std::string_view key);

Q_SIGNALS:
    void changed(orv::AppLang lang);

private:
    L10n() = default;
    AppLang m_lang = AppLang::Uz;
};

} // namespace orv
