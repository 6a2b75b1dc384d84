// Writes pictures of the money form (every operation type) and the transfer dialog in the three
// languages to the folder named by ORV_SNAP_DIR, for a person to look at; skipped without it.
#include "api/models/capabilities.h"
#include "lang_guard.h"
#include "money_fixture.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "theme/orv_theme.h"
#include "wait.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace money_snapshots_test {

using namespace orv;
using namespace orv::test;
using namespace orv::test::money_screen_fixture;

// The result is empty both when the variable is unset and when it is set to nothing. SetUp and
// TearDown each test it, so they take the same branch in one run.
QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// The name carries no folder or extension. A picture already saved under the same name is
// overwritten, so callers put the language and the state into it.
void saveShot(QWidget *w, const QString &name)
{
    // Pending layout and paint events are handled first and running animations are then waited
    // out; a grab before that could catch the widget half laid out or in mid-transition.
    QCoreApplication::processEvents();
    orv::test::waitForAnimations();
    w->grab().save(QDir(snapDir()).filePath(name + QStringLiteral(".png")));
}

// The flag is set once the awaited form has ended, not when it appears. The coroutine keeps the
// caller's pointer to it, so the caller must wait for the flag before the variable leaves scope.
// The preset is taken by value and so outlives the call that started the coroutine.
QCoro::Task<> openFormInto(bool *done, QWidget *context, Services *services, Direction d, MoneyFormPreset preset)
{
    co_await MoneyFormScreen::open(context, *services, d, std::move(preset));
    *done = true;
}

QCoro::Task<> openTransferInto(bool *done, QWidget *context, Services *services)
{
    co_await showTransferDialog(context, *services);
    *done = true;
}

// Runs the real screens against canned accounts and debts. The theme is set on the whole
// application, so the look found before the test is kept here and put back afterwards.
class MoneySnapshots : public MoneyScreenFixture
{
protected:
    void SetUp() override
    {
        // The skip returns before the base set-up and before anything is saved. GoogleTest still
        // calls TearDown after a skip, which is why TearDown repeats this check.
        if (snapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(snapDir());
        // These three must be read before the theme is applied, or TearDown would restore the
        // theme itself and leave it to the tests that follow in the process.
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        OrvTheme::light().apply(*qApp);
        MoneyScreenFixture::SetUp();
        cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "12450000.00"),
                                 cashboxJson(3, "Filial kassasi", "180000.00", false)});
        // The second bank account has a null balance, the case of a balance hidden from the user,
        // which the dialog's source label shows as a dash.
        banks = Json::array({bankJson(2, "Kapitalbank hisobi", "98400000.00"), bankJson(4, "Ipoteka hisobi", Json())});
        on(QStringLiteral("GET /v1/accounting/debts/orders"), [](const HttpRequest &) {
            return FakeReply::json(200, pageOf(Json::array({orderJson(101, "ZK-2411", "1200000.00", "2026-11-20"),
                                                            orderJson(102, "ZK-2417", "800000.00", "2026-12-05")})));
        });
        // The 8 in the path has to match the supplier id in the presets below; with another id
        // this reply would not be the one asked for.
        on(QStringLiteral("GET /v1/accounting/debts/suppliers/8"), [](const HttpRequest &) {
            return ShellApi::data(
                Json{{"pos", Json::array({{{"purchase_order_id", 31}, {"number", "PO-31"}, {"debt", "4300000.00"},
                                           {"due_date", "2026-12-20"}}})}});
        });
    }

    void TearDown() override
    {
        // After a skip the base was not set up and the saved style, palette and font are still
        // defaults, so neither undoing nor restoring may run.
        if (snapDir().isEmpty())
            return;
        MoneyScreenFixture::TearDown();
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
};

TEST_F(MoneySnapshots, FormOfEveryTypeAndTheTransferDialog)
{
    const std::pair<AppLang, const char *> langs[] = {{AppLang::Uz, "uz"}, {AppLang::Ru, "ru"}, {AppLang::En, "en"}};
    for (const auto &[lang, langCode] : langs) {
        // The guard lives for one pass of the loop, so every form and dialog of that pass is built
        // and pictured in the same language.
        LangGuard guard(lang);
        for (Direction d : {Direction::Inflow, Direction::Outflow}) {
            for (OperationType t : Capabilities().moneyKinds(d)) {
                MoneyFormPreset preset;
                preset.type = t;
                if (t == OperationType::CustomerIn) {
                    Counterparty c;
                    c.type = CounterpartyType::Customer;
                    c.id = 5;
                    c.name = QStringLiteral("Barakat Savdo MChJ");
                    preset.customer = c;
                }
                // An expense gets the supplier as well, so its picture shows a filled counterparty
                // just as a supplier payment does.
                if (t == OperationType::SupplierOut || t == OperationType::ExpenseOut) {
                    Counterparty c;
                    c.type = CounterpartyType::Supplier;
                    c.id = 8;
                    c.name = QStringLiteral("Oq yoʻl Logistika");
                    preset.supplier = c;
                }
                bool done = false;
                spawn(openFormInto(&done, root, &services(), d, preset), "snapshot");
                // The form loads in two stages and both must be over, otherwise the picture would
                // show a loading state. The cast gives null while another page is on top, which
                // keeps the wait going.
                ASSERT_TRUE(waitFor([&] {
                    auto *f = qobject_cast<MoneyFormScreen *>(stack->top());
                    return f && !f->isLoading() && !f->isLoadingItems();
                }));
                auto *f = qobject_cast<MoneyFormScreen *>(stack->top());
                // The category ids differ by direction: 11 for the two outgoing types, 12 for
                // other income.
                if (t == OperationType::ExpenseOut || t == OperationType::OtherOut)
                    f->chooseCategory(11);
                if (t == OperationType::OtherIn)
                    f->chooseCategory(12);
                // Index 1 is the second account shown, so the canned data must leave at least two
                // accounts for this type.
                if (t == OperationType::OtherOut)
                    f->chooseAccount(f->shownAccounts()[1]);
                f->amountField()->setFocus();
                // Key events take the path of a user's typing. The comma is the decimal mark, so
                // the longer text means 1,500,000.50; the shorter one, 250,000, is above the
                // 180,000.00 in cashbox 3.
                QTest::keyClicks(f->amountField(), t == OperationType::OtherOut ? QStringLiteral("250000")
                                                                                : QStringLiteral("1500000,50"));
                if (t == OperationType::BankFeeOut)
                    QTest::keyClicks(f->freeNameField(), QStringLiteral("Kapitalbank"));
                // Runs the form's checks without posting, so these two pictures show their outcome
                // and no write is sent.
                if (t == OperationType::CustomerIn || t == OperationType::OwnerOut)
                    f->validate();
                if (t == OperationType::OwnerIn) {
                    // A refusal of the server: its text in the banner and under the date.
                    api().onMoneyWrite = [](const QString &, const QString &, const Json &) {
                        throw ApiError(QStringLiteral("PERIOD_LOCKED"),
                                       QStringLiteral("Davr 2026-11-30 gacha yopilgan (oy qulfi) — bu sanaga "
                                                      "yozib boʻlmaydi"),
                                       409);
                    };
                    f->post();
                    // Not being busy is also true before a post begins, so the wait asks for the
                    // error too. The handler is then replaced with one that accepts, since the
                    // same api serves the later types and languages.
                    ASSERT_TRUE(waitFor([&] { return !f->isBusy() && f->formError(); }));
                    api().onMoneyWrite = [](const QString &, const QString &, const Json &) {};
                }
                if (t == OperationType::SupplierRefundIn) {
                    // The state after a refused post: the checks' texts under the fields.
                    f->amountField()->setText(QStringLiteral("12,345,678"));
                    f->validate();
                }
                saveShot(&window, QStringLiteral("money_form_%1_%2").arg(QString::fromLatin1(langCode), code(t)));
                // Leaving the page ends the form's coroutine. The wait after it keeps the local
                // flag alive until the coroutine has written to it.
                stack->popToRoot();
                ASSERT_TRUE(waitFor([&] { return done; }));
            }
        }
        // An empty preset lets the form choose its own type for the narrow picture. The width goes
        // back to 1440 afterwards, so the next language's forms are taken at full size.
        window.resize(900, 940);
        {
            bool done = false;
            spawn(openFormInto(&done, root, &services(), Direction::Inflow, {}), "snapshot");
            ASSERT_TRUE(waitFor([&] {
                auto *f = qobject_cast<MoneyFormScreen *>(stack->top());
                return f && !f->isLoading();
            }));
            saveShot(&window, QStringLiteral("money_form_%1_narrow").arg(QString::fromLatin1(langCode)));
            stack->popToRoot();
            ASSERT_TRUE(waitFor([&] { return done; }));
        }
        window.resize(1440, 940);

        bool done = false;
        spawn(openTransferInto(&done, root, &services()), "snapshot");
        TransferDialog *dialog = nullptr;
        // The dialog is a window of its own and not a page of the stack, so it is looked for among
        // the visible top-level widgets and grabbed directly.
        ASSERT_TRUE(waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<TransferDialog *>(w); t && t->isVisible())
                    dialog = t;
            return dialog != nullptr;
        }));
        saveShot(dialog, QStringLiteral("transfer_%1_start").arg(QString::fromLatin1(langCode)));
        QTest::keyClicks(dialog->amountField(), QStringLiteral("2500000"));
        // The fee is not a number and the target equals the default source, the first cashbox, so
        // the submit is refused and the dialog stays open for the second picture.
        QTest::keyClicks(dialog->feeField(), QStringLiteral("abc"));
        dialog->chooseTarget(QStringLiteral("cashbox:1"));
        dialog->submit();
        saveShot(dialog, QStringLiteral("transfer_%1_errors").arg(QString::fromLatin1(langCode)));
        dialog->done(QDialog::Rejected);
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
}

} // namespace money_snapshots_test
