#pragma once

#include <QObject>

class QTranslator;

namespace orv {

enum class AppLang;

// Qt's own texts (the file dialog's columns, "Computer", the standard buttons) in the UI language.
// Qt ships tables for Russian and English; Uzbek has none, so Qt's dialogs keep the labels the program
// sets on them from its own tables. Follows every change of the UI language while it lives.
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
};

} // namespace orv
