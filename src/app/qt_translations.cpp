#include "app/qt_translations.h"

#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace orv {

QtTranslations::QtTranslations(QObject *parent)
    : QObject(parent)
{
    apply(L10n::lang());
    connect(&L10n::notifier(), &L10n::changed, this, [this](AppLang lang) { apply(lang); });
}

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
}

void QtTranslations::apply(AppLang lang)
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    QString table;
    switch (lang) {
    case AppLang::Ru: table = QStringLiteral("qtbase_ru"); break;
    case AppLang::En: table = QStringLiteral("qtbase_en"); break;
    default: return;
    }
    auto translator = std::make_unique<QTranslator>(this);
    if (!translator->load(table, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    m_translator = translator.release();
}

} // namespace orv
