/*
 * Gives the texts of Qt's own widgets in the UI language through two layers of translators. The
 * fixed one answers from the constant tables by way of ownQtText and stays installed while a
 * QtTranslations object lives; the other is loaded from Qt's qtbase files and swapped by apply on
 * each language change. Qt asks the translator installed last first, so the fixed one must go in
 * before the first apply for Qt's own table to win. A text that neither layer knows comes back as
 * a null string, and Qt then shows the source text.
 */
#include "app/qt_translations.h"

#include "l10n/l10n.h"
#include "l10n/tr.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <cstring>
#include <memory>

namespace orv {

namespace {

// Maps one text of Qt's to a key of the program's tables. The pointers refer to string literals,
// so a row owns nothing, and several rows may share a key.
struct QtTextRow
{
    const char *context;
    const char *source;
    const char *key;
};

// Qt's source texts of the file dialog, its file list, the standard buttons and a field's context menu.
constexpr std::array<QtTextRow, 45> kQtTexts{{
    {"QFileDialog", "Look in:", "file.dialog.lookIn"},
    {"QFileDialog", "Back", "file.dialog.back"},
    {"QFileDialog", "Go back", "file.dialog.back"},
    {"QFileDialog", "Forward", "file.dialog.forward"},
    {"QFileDialog", "Go forward", "file.dialog.forward"},
    {"QFileDialog", "Parent Directory", "file.dialog.parent"},
    {"QFileDialog", "Go to the parent directory", "file.dialog.parent"},
    {"QFileDialog", "Create New Folder", "file.dialog.newFolder"},
    {"QFileDialog", "Create a New Folder", "file.dialog.newFolder"},
    {"QFileDialog", "New Folder", "file.dialog.newFolder"},
    {"QFileDialog", "&New Folder", "file.dialog.newFolder"},
    {"QFileDialog", "List View", "file.dialog.listView"},
    {"QFileDialog", "Change to list view mode", "file.dialog.listView"},
    {"QFileDialog", "Detail View", "file.dialog.detailView"},
    {"QFileDialog", "Change to detail view mode", "file.dialog.detailView"},
    {"QFileDialog", "Sidebar", "file.dialog.sidebar"},
    {"QFileDialog", "List of places and bookmarks", "file.dialog.sidebar"},
    {"QFileDialog", "Files", "file.dialog.files"},
    {"QFileDialog", "File name:", "file.dialog.fileName"},
    {"QFileDialog", "File &name:", "file.dialog.fileName"},
    {"QFileDialog", "Files of type:", "file.dialog.fileType"},
    {"QFileDialog", "Directory:", "file.dialog.directory"},
    {"QFileDialog", "&Open", "file.dialog.open"},
    {"QFileDialog", "Open", "file.dialog.open"},
    {"QFileDialog", "&Save", "file.dialog.save"},
    {"QFileDialog", "Save As", "file.dialog.save"},
    {"QFileDialog", "&Choose", "file.dialog.open"},
    {"QFileDialog", "&Rename", "file.dialog.rename"},
    {"QFileDialog", "&Delete", "file.dialog.delete"},
    {"QFileDialog", "Show &hidden files", "file.dialog.hidden"},
    {"QFileDialog", "Recent Places", "file.dialog.recent"},
    {"QFileDialog", "All Files (*)", "file.dialog.allFiles"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "file.dialog.deleteAsk"},
    {"QFileSystemModel", "Name", "file.dialog.name"},
    {"QFileSystemModel", "Size", "file.dialog.size"},
    {"QFileSystemModel", "Type", "file.dialog.kind"},
    {"QFileSystemModel", "Kind", "file.dialog.kind"},
    {"QFileSystemModel", "Date Modified", "file.dialog.modified"},
    {"QFileSystemModel", "Folder", "file.dialog.folder"},
    {"QFileSystemModel", "Computer", "file.dialog.computer"},
    {"QFileSystemModel", "My Computer", "file.dialog.computer"},
    {"QPlatformTheme", "Cancel", "file.dialog.cancel"},
    {"QPlatformTheme", "&Yes", "dialog.yes"},
    {"QPlatformTheme", "&No", "dialog.no"},
    {"QPlatformTheme", "OK", "dialog.ok"},
}};

// The context is null because these rows serve two contexts, which ownQtText checks itself before
// it reads them. They can't be merged into kQtTexts, where strcmp would be handed the null
// pointer.
constexpr std::array<QtTextRow, 7> kEditTexts{{
    {nullptr, "&Undo", "edit.undo"},       {nullptr, "&Redo", "edit.redo"},   {nullptr, "Cu&t", "edit.cut"},
    {nullptr, "&Copy", "edit.copy"},       {nullptr, "&Paste", "edit.paste"}, {nullptr, "Delete", "edit.delete"},
    {nullptr, "Select All", "edit.selectAll"},
}};

// The program's words for Qt's texts, installed under Qt's own table: Qt's wins where it has one.
class OwnQtTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // No file is loaded into this translator, so the base class would call it empty, and Qt sends
    // no language change event when an empty translator is installed.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return ownQtText(context, sourceText);
    }
};

} // namespace

// Matches context and source exactly, mnemonic sign included, which is why "&Open" and "Open" are
// separate rows. For example, "Go back" in QFileDialog gives file.dialog.back, and "Cu&t" in
// QLineEdit gives edit.cut.
QString ownQtText(const char *context, const char *sourceText)
{
    if (!context || !sourceText)
        return {};
    for (const QtTextRow &row : kQtTexts)
        if (std::strcmp(row.context, context) == 0 && std::strcmp(row.source, sourceText) == 0)
            return orv::tr(row.key);
    // The context menus of a one-line and of a many-line field.
    if (std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0)
        for (const QtTextRow &row : kEditTexts)
            if (std::strcmp(row.source, sourceText) == 0)
                return orv::tr(row.key);
    // A null string tells Qt to go on to the next translator and at last to the source text.
    return {};
}

QtTranslations::QtTranslations(QObject *parent)
    : QObject(parent)
    , m_own(new OwnQtTexts(this))
{
    QCoreApplication::installTranslator(m_own);
    apply(L10n::lang());
    connect(&L10n::notifier(), &L10n::changed, this, [this](AppLang lang) { apply(lang); });
}

// Both translators are children of this object and are deleted after this body, so here they are
// only taken out of Qt's list.
QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    QCoreApplication::removeTranslator(m_own);
}

void QtTranslations::apply(AppLang lang)
{
    // The old table goes first, whatever follows: when the new language has none, m_translator
    // stays null and the program's own words answer.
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
    // The unique_ptr deletes the translator if loading fails; after the release below, the parent
    // given here owns it.
    auto translator = std::make_unique<QTranslator>(this);
    if (!translator->load(table, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    m_translator = translator.release();
}

} // namespace orv
