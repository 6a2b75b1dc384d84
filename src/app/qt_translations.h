#pragma once

#include <QObject>

class QTranslator;

namespace orv {

enum class AppLang;

// Qt's own texts (the file dialog's columns and buttons, "Computer", the standard buttons, a field's
// context menu) in the UI language. Qt ships tables for Russian and English; for Uzbek, and for a machine
// without Qt's tables, the program's own tables give the words of the texts its users meet (OwnQtTexts).
// Follows every change of the UI language while it lives.
class QtTranslations final : public QObject
{
    Q_OBJECT
public:
    explicit QtTranslations(QObject *parent = nullptr);
    ~QtTranslations() override;

    // Whether Qt's table for the active language is installed (false for Uzbek, or when the machine has
    // no Qt translations).
    bool installed() const { return m_translator != nullptr; }

private:
    void apply(AppLang lang);

    QTranslator *m_translator = nullptr;
    QTranslator *m_own = nullptr;
};

// The words of Qt's own texts that the program's users meet, from the program's text tables, in the
// active language: what a table of Qt's would give. A text it does not know stays Qt's.
QString ownQtText(const char *context, const char *sourceText);

} // namespace orv
