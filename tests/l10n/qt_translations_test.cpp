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

// Qt's own dialogs follow the UI language where Qt has a table (Russian); Uzbek keeps Qt's source texts,
// which the program replaces by labels from its own tables; nothing stays installed once it is gone.
TEST(QtTranslations, QtDialogsFollowTheUiLanguage)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations are not installed";
    LangGuard lang(AppLang::Uz);
    auto translations = std::make_unique<QtTranslations>();
    EXPECT_FALSE(translations->installed());
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Name"));

    L10n::setLang(AppLang::Ru);
    EXPECT_TRUE(translations->installed());
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Имя"));

    L10n::setLang(AppLang::En);
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Name"));

    L10n::setLang(AppLang::Ru);
    translations.reset();
    EXPECT_EQ(fileDialogColumn(), QStringLiteral("Name"));
}

} // namespace qt_translations_test
