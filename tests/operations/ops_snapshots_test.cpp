// Pictures of the pack's screens of this folder at 1366 × 800 in the three languages, written into
// the folder named by ORV_SNAP_DIR for a person to look at, and the checks that hold in every
// language: the figures are loaded and none of their lines is cut.
#include "screens/period_demo_fixture.h"
#include "demo_raw_key.h"

#include "api/models/expenses.h"
#include "l10n/l10n.h"
#include "platform/file_pick.h"
#include "screens/money/entry_detail.h"
#include "screens/operations/attachments_panel.h"
#include "screens/operations/entry_points.h"
#include "screens/operations/management_report.h"
#include "screens/pack/pack_form.h"
#include "screens/reports/reports_screen.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/async_view.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace ops_snapshots_test {

using namespace orv;
using namespace orv::test;

// An unset variable and an empty one both come back as an empty string, which turns the pictures
// off.
QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// The code serves twice: as the subfolder of the pictures and as the suffix of the test's name,
// where GoogleTest accepts letters, digits and underscores. English is the fallback for a value
// that is neither Uz nor Ru.
const char *langCode(AppLang lang)
{
    switch (lang) {
    case AppLang::Uz:
        return "uz";
    case AppLang::Ru:
        return "ru";
    default:
        return "en";
    }
}

// Takes the language from L10n at the moment of the call, so the language has to be set before the
// picture is taken.
void snap(QWidget *widget, const QString &name)
{
    // Without a folder the tests still build the screens and run their checks; just the pictures
    // are skipped.
    if (snapDir().isEmpty())
        return;
    // With ORV_SNAP_DIR=/tmp/s and Russian set, a picture named "a" ends up in
    // /tmp/s/ops/ru/a.png.
    const QString folder = QDir(snapDir()).filePath(QStringLiteral("ops/") + QString::fromLatin1(langCode(L10n::lang())));
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Stands in for the system's file dialog. Each call hands out the next queued file, so a test has
// to queue the file before it starts the upload; with an empty queue the answer is nullopt.
class OnePick final : public FilePick
{
public:
    std::deque<PickedFile> files;
    QCoro::Task<std::optional<PickedFile>> pick() override
    {
        if (files.empty())
            co_return std::nullopt;
        PickedFile f = files.front();
        files.pop_front();
        co_return f;
    }
};

// The result is n + 9 bytes: the nine-byte PDF header line and then filler. The content after the
// header is no real document.
QByteArray pdfBytes(int n)
{
    QByteArray b("%PDF-1.4\n");
    b.append(QByteArray(n, 'p'));
    return b;
}

// The whole fixture runs once for each language given at the instantiation below. The look belongs
// to QApplication and is shared by the tests of this process, hence the saving and giving back.
class OpsSnapshots : public PeriodDemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    void SetUp() override
    {
        // The program's look, as a person sees it; given back afterwards.
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        // The theme goes on before any screen of the test is built, and after the three values
        // above are saved; the other way round TearDown would give back the theme itself.
        OrvTheme::light().apply(*qApp);
        PeriodDemoTest::SetUp();
        // Set before sign-in and before the screens are made, so texts they take while being built
        // are already in this language.
        L10n::setLang(GetParam());
        window.resize(1366, 800);
        signIn(QStringLiteral("direktor"));
    }

    void TearDown() override
    {
        PeriodDemoTest::TearDown();
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

    QString m_sheet;
    QPalette m_palette;
    QFont m_font;

    // Gives the texts of the visible lines below root that do not fit, so a failure can print
    // them. The search goes through children at every depth but leaves out root itself; hidden
    // lines are skipped.
    static QStringList cutLines(QWidget *root)
    {
        QStringList cut;
        for (TextLine *t : root->findChildren<TextLine *>())
            if (t->isVisible() && t->isCut())
                cut << t->text();
        return cut;
    }
};

TEST_P(OpsSnapshots, ManagementReportPage)
{
    auto *screen = new ManagementReportScreen(services);
    showRoot(screen);
    // The figures arrive asynchronously. A picture or a cut check made earlier would look at a
    // page without its numbers.
    ASSERT_TRUE(waitUntil([screen] { return screen->view()->view()->data().has_value(); }));
    settle();
    snap(&window, QStringLiteral("management-report"));
    for (const char *key : {"mgr-sales", "mgr-receipts"}) {
        auto *tile = screen->findChild<StatTile *>(QString::fromLatin1(key));
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(cutLines(tile).isEmpty()) << key << ": " << cutLines(tile).join(u'|').toStdString();
    }
    // This line is asked directly, because cutLines looks at the children of a widget and not at
    // the widget it is given.
    auto *dso = screen->findChild<TextLine *>(QStringLiteral("mgr-dso-value"));
    ASSERT_NE(dso, nullptr);
    EXPECT_FALSE(dso->isCut());
    // The receipts say what they count, so the cash report's money in beside them is read right.
    auto *counts = screen->findChild<QLabel *>(QStringLiteral("mgr-receipts-counts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->isVisible());
    EXPECT_EQ(counts->text(), orv::tr("f2g.mgr.receiptsCount"));
}

TEST_P(OpsSnapshots, ReportsManagementTab)
{
    auto *screen = new ReportsScreen(services, &shell);
    showRoot(screen);
    // The management view is asked for after the tab is chosen, and its data is awaited separately
    // from the screen.
    screen->setTab(ReportTab::Management);
    ASSERT_NE(screen->managementView(), nullptr);
    ASSERT_TRUE(waitUntil([screen] { return screen->managementView()->view()->data().has_value(); }));
    // The tabs' marker slides to its place first.
    orv::test::waitForAnimations();
    settle();
    snap(&window, QStringLiteral("reports-management"));
}

TEST_P(OpsSnapshots, AttachmentsOfAnExpenseAndTheUploadForm)
{
    // The accountant attaches files; the director only looks.
    switchUser(QStringLiteral("zevardor"));
    // front() on an empty list is undefined, so the test stops here if the demo ledger has no
    // expenses.
    ASSERT_FALSE(frame().ledger.expenses.empty());
    const FakeExpense &seed = frame().ledger.expenses.front();
    // The id comes from the demo ledger; the amount and the texts are made up here.
    Expense expense;
    expense.id = seed.id;
    expense.amount = Money::som(1250000);
    expense.category.name = QStringLiteral("Ijara");
    expense.supplier = Ref{7, QStringLiteral("Chilonzor savdo markazi")};
    expense.description = QStringLiteral("Mart oyi uchun do‘kon ijarasi");
    auto *page = new ExpenseAttachmentsScreen(services, expense);
    // The test keeps its own share of the picker, so it can queue more files after the panel has
    // been given it.
    auto pick = std::make_shared<OnePick>();
    page->panel()->setPicker(pick);
    showRoot(page);
    ASSERT_TRUE(waitUntil([page] { return page->panel()->list().has_value(); }));
    ASSERT_TRUE(page->panel()->changesAllowed());

    // A file with a second version and a deleted one, as a person would leave them.
    for (const char *name : {"ijara-shartnoma.pdf", "tolov-kvitansiya.pdf"}) {
        // The size follows the name's length: 19 letters give 19 × 900 + 9 = 17109 bytes, 20 give
        // 18009.
        pick->files.push_back(PickedFile{QString::fromLatin1(name), pdfBytes(int(qstrlen(name)) * 900), 0, false});
        // The upload stops at its form, so the task is held here while the test finds that form
        // and submits it.
        auto task = page->panel()->upload();
        PackForm *form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
        settle();
        if (QLatin1String(name) == QLatin1String("tolov-kvitansiya.pdf"))
            snap(form, QStringLiteral("attachment-upload-form"));
        form->submit();
        // The upload must be over before the next round, or the search for a visible form could
        // find the old one.
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    }
    settle();
    // A copy, so it stays valid when the panel's list is replaced after the next upload.
    const Attachment first = page->panel()->list()->items.front();
    pick->files.push_back(PickedFile{QStringLiteral("ijara-shartnoma-v2.pdf"), pdfBytes(40000), 0, false});
    auto again = page->panel()->upload(first);
    PackForm *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
    form->submit();
    ASSERT_TRUE(waitUntil([&] { return again.isReady(); }));
    const Attachment second = attachmentDisplayOrder(page->panel()->list()->items).back();
    auto removing = page->panel()->remove(second);
    // The pointer still holds the previous form here; the predicate overwrites it at each poll, so
    // the wait ends on a form visible now.
    ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
    settle();
    snap(form, QStringLiteral("attachment-delete-form"));
    form->submit();
    ASSERT_TRUE(waitUntil([&] { return removing.isReady(); }));
    page->panel()->toggleDeleted();
    // Both conditions are needed: the switch alone does not say that a list is there to be drawn.
    ASSERT_TRUE(waitUntil([page] { return page->panel()->showsDeleted() && page->panel()->list().has_value(); }));
    orv::test::waitForAnimations();
    settle();
    snap(&window, QStringLiteral("expense-attachments"));
    // Two uploads and one second version make three entries, the deleted one included. The bound
    // is a lower one, so attachments the expense already had do no harm.
    EXPECT_GE(page->panel()->list()->items.size(), 3u);
}

TEST_P(OpsSnapshots, MoneyEntryWithItsAttachments)
{
    const qint64 id = frame().ledger.records(orv::test::raw()).back().id;
    auto *detail = new MoneyDetailScreen(services, id);
    showRoot(detail);
    // The record comes first and the panel is looked up after it; the panel's own list is then
    // awaited on its own.
    ASSERT_TRUE(waitUntil([detail] { return detail->record() != nullptr; }));
    auto *panel = detail->findChild<AttachmentsPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([panel] { return panel->list().has_value(); }));
    settle();
    snap(&window, QStringLiteral("money-detail-attachments"));
}

// The generator names the runs uz, ru and en; GoogleTest needs these names to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Languages, OpsSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) {
                             return std::string(langCode(info.param));
                         });

} // namespace ops_snapshots_test
