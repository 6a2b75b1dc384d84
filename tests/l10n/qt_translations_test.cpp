#include "app/qt_translations.h"
#include "l10n/l10n.h"
#include "support/lang_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <memory>

namespace qt_translations_test {

using namespace orv;
using namespace orv::test;

QString fileDialogColumn()
{
    return QCoreApplication::translate("QFileSystemModel", "Name");
}

// Qt's own dialogs follow the UI language where Qt has a table (Russian); for Uzbek, where Qt has none,
// the program's own tables give the words; nothing stays installed once it is gone.
TEST(QtTranslations, QtDialogsFollowTheUiLanguage)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations are not installed";
    LangGuard lang(AppLang::Uz);
    auto translations = std::make_unique<QtTranslations>();
    EXPECT_FALSE(translations->installed());
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Nomi"));

    L10n::setLang(AppLang::Ru);
    EXPECT_TRUE(translations->installed());
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Имя"));

    L10n::setLang(AppLang::En);
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Name"));

    L10n::setLang(AppLang::Ru);
    translations.reset();
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Name"));
}

// The file dialog's buttons and lists, the standard buttons and a field's context menu speak Uzbek on an
// Uzbek screen, from the program's tables; a text the program does not know stays Qt's own.
TEST(QtTranslations, UzbekGetsTheProgramsWordsForQtsTexts)
{
    LangGuard lang(AppLang::Uz);
    QtTranslations translations;
    const struct
    {
        const char *context;
        const char *source;
        const char *uzbek;
    } cases[] = {
        {"QFileDialog", "Back", "Orqaga"},
        {"QFileDialog", "Create New Folder", "Yangi papka"},
        {"QFileDialog", "Detail View", "Batafsil"},
        {"QFileSystemModel", "Date Modified", "Oʻzgartirilgan"},
        {"QPlatformTheme", "Cancel", "Bekor qilish"},
        {"QLineEdit", "&Copy", "Nusxalash"},
        {"QWidgetTextControl", "Select All", "Hammasini belgilash"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.uzbek)) << c.source;
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Unheard of"), QStringLiteral("Unheard of"));
    EXPECT_EQ(QCoreApplication::translate("QMenu", "&Copy"), QStringLiteral("&Copy"));
}

} // namespace qt_translations_test
