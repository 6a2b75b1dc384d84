// Pictures of the list page, the period picker, the fields and the export dialog in the three languages,
// written to ORV_SNAP_DIR for a person to look at; without the variable they are skipped.
#include "api/api_error.h"
#include "api/models/search_export.h"
#include "fake_clock.h"
#include "l10n/l10n.h"
#include "money_rows.h"
#include "theme/orv_theme.h"
#include "theme/palette.h"
#include "widgets/choice_menu.h"
#include "widgets/export/export_runner.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/money_line_edit.h"
#include "widgets/period/period_button.h"
#include "widgets/period/range_dialog.h"
#include "widgets/period/steppers.h"
#include "widgets/btn.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kit_snapshots_test {

using namespace orv;

namespace {

// Empty when the variable is not set, which is what makes SetUp skip the test.
QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

const AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// The switch has no default, so a compiler can warn when a language is added. A value without a
// case of its own ends in the English suffix.
QString suffix(AppLang lang)
{
    switch (lang) {
    case AppLang::Uz:
        return QStringLiteral("_uz");
    case AppLang::Ru:
        return QStringLiteral("_ru");
    case AppLang::En:
        break;
    }
    return QStringLiteral("_en");
}

// Writes one picture: the name list_page with the suffix _uz becomes list_page_uz.png in the
// picture folder.
void save(QWidget *w, const QString &name)
{
    // Pending layout and paint work is done first, so the picture shows the widget as it settles.
    QCoreApplication::processEvents();
    w->grab().save(QDir(snapDir()).filePath(name + QStringLiteral(".png")));
}

// The page is taken by value so that the coroutine owns its copy; a reference could outlive what
// it points to.
QCoro::Task<Paged<MoneyRecord>> answerWith(Paged<MoneyRecord> page)
{
    co_return page;
}

QCoro::Task<Paged<MoneyRecord>> failWith(ApiError error)
{
    throw error;
    // Never reached, but co_return is what makes this function a coroutine. The error is therefore
    // kept in the task and comes out where the task is awaited, not at the call.
    co_return Paged<MoneyRecord>();
}

// A loader whose answers the test sets: a page, or a failure.
struct Script
{
    // Without a page the loader answers with an empty one.
    std::optional<Paged<MoneyRecord>> page;
    // Wins over page while it is set, so a test can make a reload fail and keep the rows for
    // later.
    std::optional<ApiError> error;

    // The loader reads the script anew at each call, so a test can change the answer between two
    // reloads. It holds a pointer to the script, which therefore has to outlive the page. The
    // query is ignored: filters and paging do not change the answer.
    DataListPage<MoneyRecord>::Loader loader()
    {
        return [this](ListQuery) -> QCoro::Task<Paged<MoneyRecord>> {
            if (error)
                return failWith(*error);
            return answerWith(page.value_or(Paged<MoneyRecord>()));
        };
    }
};

// Puts the light theme on the whole application for one test and gives back the look and language
// that were there before, so tests that run later in the same process are not affected.
class KitSnapshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (snapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(snapDir());
        // The current look is saved before the theme is applied; the other way round, TearDown
        // would restore the theme itself.
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        m_lang = L10n::lang();
        OrvTheme::light().apply(*qApp);
        // A fixed day keeps periods and dates the same in every run, so pictures from different
        // days can be compared.
        env.today = [] { return QDate(2025, 3, 14); };
        env.exports.csvAllowed = [] { return true; };
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skip in SetUp. Nothing was saved then, and going
        // on would put the empty members over the real style, palette and font.
        if (snapDir().isEmpty())
            return;
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
        L10n::setLang(m_lang);
    }

    // Builds a page, shows it and lets its first load finish before handing it out. The script is
    // used by the page's loader, so the caller has to declare it before the page.
    std::unique_ptr<DataListPage<MoneyRecord>> listPage(Script &script, DataListArgs<MoneyRecord> args, int width)
    {
        auto page =
            std::make_unique<DataListPage<MoneyRecord>>(env, script.loader(), test::moneyColumns, std::move(args));
        page->resize(width, 760);
        // The page stands alone here, with no shell behind it, so it is given the page colour to
        // paint itself.
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Pal::page());
        page->setPalette(p);
        page->show();
        // The answer and the layout that follows it come through the event loop, so the loop is
        // turned a few times.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return page;
    }

    // The translated texts are looked up during this call, so it has to be made after the language
    // is set, and again for each language.
    static DataListArgs<MoneyRecord> moneyArgs()
    {
        return {.title = tr("nav.money"),
                .subtitle = QStringLiteral("Asosiy kassa \u00B7 Asaka bank"),
                .exportReport = QStringLiteral("money"),
                .period = PeriodPreset::Month,
                .filters = {{.key = QStringLiteral("direction"),
                             .label = tr("money.col.in"),
                             .options = {{QStringLiteral("in"), tr("money.col.in")},
                                         {QStringLiteral("out"), tr("money.col.out")}},
                             .allLabel = tr("list.filters"),
                             .width = 170},
                            {.key = QStringLiteral("status"),
                             .label = tr("list.status"),
                             .options = {{QStringLiteral("posted"), tr("status.posted")},
                                         {QStringLiteral("reversed"), tr("status.reversed")}},
                             .allLabel = tr("list.allStatuses"),
                             .width = 190}},
                .showTotals = true};
    }

    // Stands on the same day as env.today, so times and dates agree with each other.
    test::FakeClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 41))};
    // Handed to the pages. They are locals of the tests, so they are gone before this member is.
    KitEnv env;
    // This and the next three fields hold what SetUp found; they mean nothing when the test was
    // skipped.
    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
    AppLang m_lang = AppLang::Uz;
};

} // namespace

TEST_F(KitSnapshots, ListPage)
{
    for (AppLang lang : kLangs) {
        // Set before anything is built, because the texts are looked up while the widgets are
        // made.
        L10n::setLang(lang);
        Script script;
        script.page = test::samplePage(1, 25, 1378, 12);
        auto page = listPage(script, moneyArgs(), 1440);
        save(page.get(), QStringLiteral("list_page") + suffix(lang));

        // A refresh that failed: the rows stay under the stale banner.
        script.error = ApiError(QStringLiteral("NETWORK"), QString());
        // Waits for the failed load to end, so the banner is there when the picture is taken.
        QCoro::waitFor(page->reload());
        save(page.get(), QStringLiteral("list_page_stale") + suffix(lang));

        // Narrow: two rows, compact.
        page->resize(1020, 760);
        script.error.reset();
        // With the error reset, the loader answers again with the page still kept in the script,
        // and the rows are fresh.
        QCoro::waitFor(page->reload());
        save(page.get(), QStringLiteral("list_page_narrow") + suffix(lang));
    }
}

TEST_F(KitSnapshots, ListPageStates)
{
    for (AppLang lang : kLangs) {
        L10n::setLang(lang);
        Script empty;
        empty.page = Paged<MoneyRecord>();
        auto page = listPage(empty, moneyArgs(), 1280);
        // Takes both status options of the filter, joined by a comma, so the picture shows an
        // empty result under an active filter.
        page->setFilter(QStringLiteral("status"), QStringLiteral("posted,reversed"));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        save(page.get(), QStringLiteral("list_page_empty") + suffix(lang));

        Script failing;
        failing.error = ApiError(QStringLiteral("SERVER_ERROR"), QStringLiteral("boom"), 503);
        // This is the page's first load, so there are no earlier rows to keep: the picture shows
        // the error itself, not a banner over old rows as in ListPage.
        auto failed = listPage(failing, {.title = tr("nav.money"), .showTotals = true}, 1280);
        save(failed.get(), QStringLiteral("list_page_error") + suffix(lang));

        // Absurd rows: a 500-character name, markup, right-to-left text, no amount.
        Script bad;
        // Rows 0 to 3 are changed by index below, so the sample must hold at least four.
        Paged<MoneyRecord> p = test::samplePage(1, 25, 4, 4);
        p.rows[0].counterparty->name = QString(500, u'W');
        p.rows[1].counterparty->name = QStringLiteral("<b>bold</b> <img src=x>");
        p.rows[2].counterparty->name = QStringLiteral("\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u0648\u0631 \u05E9\u05DC\u05D5\u05DD");
        // The last row has no counterparty at all, and its account name carries a line break and a
        // tab that a one-line cell has to cope with.
        p.rows[3].counterparty.reset();
        p.rows[3].account.name = QStringLiteral("line\nbreak\ttab");
        // The script takes a copy, so the rows have to be changed before this line.
        bad.page = p;
        auto badPage = listPage(bad, {.title = QStringLiteral("Bad input"), .showTotals = true}, 1100);
        save(badPage.get(), QStringLiteral("list_page_bad_input") + suffix(lang));
    }
}

TEST_F(KitSnapshots, PeriodPicker)
{
    for (AppLang lang : kLangs) {
        L10n::setLang(lang);
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&sheet);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(14);
        // Buttons, steppers and the dialog all count from this one day.
        const QDate ref(2025, 3, 14);
        auto *row = new QHBoxLayout;
        // Kept in a variable because its menu is opened further down; the other two buttons are
        // there for their labels, a custom range and all time.
        auto *button = new PeriodButton(Period::of(PeriodPreset::Month, ref), ref, {.offerAll = true});
        row->addWidget(button);
        row->addWidget(new PeriodButton(Period::custom(QDate(2025, 2, 3), QDate(2025, 3, 9)), ref));
        row->addWidget(new PeriodButton(Period::all(), ref));
        row->addStretch(1);
        column->addLayout(row);
        auto *steps = new QHBoxLayout;
        // March 2025 is the month of the reference day and September 2024 an earlier one, so both
        // cases stand side by side.
        steps->addWidget(new MonthStepper(2025, 3, {}, ref));
        steps->addWidget(new MonthStepper(2024, 9, {}, ref));
        steps->addWidget(new YearStepper(2025, {}, 2025));
        steps->addStretch(1);
        column->addLayout(steps);
        // Empty room below the controls, over which the menu is painted later.
        column->addSpacing(360);
        sheet.resize(760, 520);
        sheet.show();
        button->openMenu();
        QCoreApplication::processEvents();
        ASSERT_NE(button->menu(), nullptr);
        // A grab holds the sheet and its child widgets but not a separate popup window, so the
        // menu is grabbed on its own and painted into this picture.
        QPixmap shot = sheet.grab();
        {
            // The painter lives in a block of its own so that it has finished with the pixmap
            // before the pixmap is saved.
            QPainter p(&shot);
            // Four pixels below the button, then six back up and to the left: for a button at x 24
            // the menu is painted at x 18, and its top lies two pixels above the button's lower
            // edge.
            const QPoint at = button->mapTo(&sheet, QPoint(0, button->height() + 4)) - QPoint(6, 6);
            p.drawPixmap(at, button->menu()->grab());
        }
        shot.save(QDir(snapDir()).filePath(QStringLiteral("period_picker") + suffix(lang) + QStringLiteral(".png")));
        // Closed before the dialog is shown, so the popup does not stay open over it.
        button->menu()->close();

        // Shows the same range as the second button. It is declared after its parent, so it is
        // destroyed first; otherwise the sheet would try to delete an object on the stack.
        RangeDialog dialog(&sheet, Period::custom(QDate(2025, 2, 3), QDate(2025, 3, 9)), ref);
        dialog.show();
        save(&dialog, QStringLiteral("period_range") + suffix(lang));
    }
}

TEST_F(KitSnapshots, Fields)
{
    for (AppLang lang : kLangs) {
        L10n::setLang(lang);
        // A new sheet for each language. The widgets made with new below end up in its layouts and
        // are deleted with it.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        QPalette pal = sheet.palette();
        pal.setColor(QPalette::Window, Pal::white());
        sheet.setPalette(pal);
        auto *column = new QVBoxLayout(&sheet);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);

        auto *grid = new QHBoxLayout;
        auto *large = new MoneyField({.large = true});
        // The text is put in already grouped, with no-break spaces, as typing would have left it.
        large->edit()->setText(QStringLiteral("12\u00A0500\u00A0000,50"));
        // No error is given, so the hint is the line shown under this field.
        grid->addWidget(new FieldBox(tr("form.amount"), large, true, std::nullopt, tr("form.amount.positive")), 1);
        // The field's own error flag and the box's error text are separate, so both are set to get
        // the full error look.
        auto *small = new MoneyField({.error = true});
        grid->addWidget(new FieldBox(tr("form.amount"), small, true, tr("form.amount.required")), 1);
        column->addLayout(grid);

        auto *dates = new QHBoxLayout;
        // Three states in one row: a chosen day, no day, and a locked field that still shows its
        // value.
        dates->addWidget(new FieldBox(tr("money.col.date"),
                                      new DateField({.value = QDate(2025, 3, 14), .last = QDate(2025, 3, 14)})));
        dates->addWidget(new FieldBox(tr("period.from"), new DateField({.last = QDate(2025, 3, 14)})));
        dates->addWidget(new FieldBox(tr("period.to"), new DateField({.value = QDate(2025, 1, 31),
                                                                       .last = QDate(2025, 3, 14),
                                                                       .enabled = false})));
        column->addLayout(dates);

        auto *selects = new QHBoxLayout;
        // The first select has a long chosen name to show how it fits; the second has no value and
        // shows its placeholder along with the error.
        selects->addWidget(new FieldBox(
            tr("money.col.category"),
            new SelectField<int>(2, {{1, QStringLiteral("Ijara")}, {2, QStringLiteral("Kommunal xizmatlar va aloqa")}}, {})));
        selects->addWidget(new FieldBox(tr("form.category"),
                                        new SelectField<int>(std::nullopt, {{1, QStringLiteral("Ijara")}}, {},
                                                             tr("form.category"), true),
                                        true, tr("form.category.required")));
        column->addLayout(selects);

        std::vector<Account> accounts;
        // Two cashboxes, then two banks, with ids 1 to 4. The balances come out as 1 250 000, 2
        // 500 000, -48 250 000 and 5 000 000, and the last is hidden. The first cashbox alone has
        // an open shift.
        for (int i = 0; i < 4; ++i) {
            Account a;
            a.ref = {i < 2 ? AccountType::Cashbox : AccountType::Bank, i + 1,
                     i == 0 ? QStringLiteral("Asosiy kassa") : i == 1 ? QStringLiteral("Doʻkon kassasi juda uzun nom bilan")
                     : i == 2 ? QStringLiteral("Asaka bank") : QStringLiteral("Hamkorbank")};
            a.balance = Money::som(i == 2 ? -48'250'000 : 1'250'000 * (i + 1));
            if (i == 0)
                a.openShift = OpenShift{};
            a.balanceHidden = i == 3;
            accounts.push_back(a);
        }
        // The selected account is the cashbox with the long name and the closed shift, so one card
        // shows all three at once.
        column->addWidget(new FieldBox(tr("form.account"),
                                       new AccountPicker(accounts, AccountRef{AccountType::Cashbox, 2, {}}, {})));

        auto *parties = new QHBoxLayout;
        // Nothing is typed for these pictures, so an empty answer will do. The inner lambda is the
        // coroutine and captures nothing, so its task does not depend on a lambda that is already
        // gone.
        const CounterpartySearch none = [](std::vector<CounterpartyType>, QString) -> QCoro::Task<std::vector<Counterparty>> {
            return []() -> QCoro::Task<std::vector<Counterparty>> { co_return std::vector<Counterparty>(); }();
        };
        Counterparty chosen;
        chosen.name = QStringLiteral("Baraka Savdo MCHJ");
        chosen.phone = QStringLiteral("+998 90 123 45 67");
        parties->addWidget(new FieldBox(tr("form.counterparty"),
                                        new CounterpartyField(CounterpartyType::Customer, none, {.value = chosen})));
        parties->addWidget(
            new FieldBox(tr("form.counterparty"), new CounterpartyField(CounterpartyType::Customer, none, {.error = true}),
                         true, tr("form.counterparty.required")));
        column->addLayout(parties);

        // The height follows the content, as wrapped text may need more room in one language than
        // in another.
        sheet.resize(900, sheet.sizeHint().height());
        sheet.show();
        save(&sheet, QStringLiteral("fields") + suffix(lang));
    }
}

TEST_F(KitSnapshots, CounterpartyOptionsAndExportDialog)
{
    for (AppLang lang : kLangs) {
        L10n::setLang(lang);
        QWidget host;
        host.resize(480, 100);
        host.show();
        // Declared after its host, so it is destroyed before the host could delete it.
        CounterpartyOptions list(&host);
        std::vector<Counterparty> found;
        for (int i = 0; i < 4; ++i) {
            Counterparty c;
            c.type = CounterpartyType::Supplier;
            c.id = i + 1;
            // The last name is 120 wide letters, far more than the 440 pixels set below can hold.
            c.name = i == 3 ? QString(120, u'M') : QStringLiteral("Mega Qurilish %1").arg(i + 1);
            // Options with and without a phone take turns: i of 1 and 3 get one, 0 and 2 do not.
            c.phone = i % 2 ? QStringLiteral("+998 71 200 00 0%1").arg(i) : QString();
            c.inn = QStringLiteral("30512345%1").arg(i);
            // The first option alone has a debt. The optional type is written out because a plain
            // Money and nullopt have no common type in a conditional.
            c.debt = i == 0 ? std::optional<Money>(Money::som(3'450'000)) : std::nullopt;
            found.push_back(c);
        }
        list.setFixedWidth(440);
        list.showOptions(found, false, 1);
        list.show();
        save(&list, QStringLiteral("counterparty_options") + suffix(lang));

        ExportDialog dialog(&host, exportFormatLabel(QStringLiteral("xlsx")));
        ExportJob job;
        job.rows = 1240;
        dialog.showJob(job);
        dialog.show();
        save(&dialog, QStringLiteral("export_progress") + suffix(lang));
        // The same dialog goes from progress to failure, so the progress picture has to be saved
        // before this. The error is wrapped in an exception pointer without being thrown.
        dialog.showError(std::make_exception_ptr(ApiError(QStringLiteral("TIMEOUT"), QString())));
        save(&dialog, QStringLiteral("export_failed") + suffix(lang));
    }
}

} // namespace kit_snapshots_test
