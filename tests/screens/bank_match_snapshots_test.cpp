// Writes pictures of the bank line page to the folder named by ORV_SNAP_DIR, in Uzbek, Russian and
// English: an open line with its suggestions, a composed match and the posting panel; the payment
// picker; a fully matched line with its links; the reclassify panel. Without the variable the test
// does nothing.
#include "bank_match_fixture.h"

#include "l10n/l10n.h"
#include "lang_guard.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/confirm_dialog.h"
#include "widgets/orv_dialog.h"

#include <QDir>

namespace bank_match_snapshots_test {

using namespace orv;
using namespace orv::test;

// Drives the page through a match, a posting and the start of a reclassification in each language,
// saving the widgets as PNG files on the way. Each picture depends on the clicks before it, so the
// steps cannot be reordered freely. Every pass adds its own records and lines and pops the page
// off the stack at the end, so the next language starts from the root. The pictures are compared
// with nothing; only the steps that lead to them are asserted.
QString matchSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

class MatchSnapshots : public MatchOnTheDemo
{
protected:
    // GTEST_SKIP returns from SetUp at once, so without a folder the inherited SetUp and the test
    // body do not run. The theme is applied first, so that it is in place before the inherited
    // SetUp.
    void SetUp() override
    {
        if (matchSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(matchSnapDir());
        OrvTheme::light().apply(*qApp);
        MatchOnTheDemo::SetUp();
    }

    // Settles once before waiting for the animations and once after, so that the grab does not
    // catch a half-drawn state. A file of the same name is overwritten.
    void snap(QWidget *w, const QString &name)
    {
        settle();
        orv::test::waitForAnimations();
        settle();
        w->grab().save(QDir(matchSnapDir()).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(MatchSnapshots, LinePageInThreeLanguages)
{
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        // The first record equals the line's amount. With the 15 000 fee composed against it the
        // sum is only 1 235 000, so the fee part is removed later to match the line in full.
        const MoneyRecord a = addRecord(1250000);
        const MoneyRecord fee = addRecord(15000, OperationType::BankFeeOut);
        const qint64 id = addLine(Direction::Inflow, 1250000, QStringLiteral("Qurilish Savdo MChJ"),
                                  QStringLiteral("Shartnoma 12 boʻyicha toʻlov"));
        BankMatchScreen *p = openLine(id);
        ASSERT_NE(p, nullptr);
        p->addPart(a.id, a.number + QStringLiteral(" · Qurilish Savdo MChJ"), Direction::Inflow, a.amount);
        p->addPart(fee.id, fee.number + QStringLiteral(" · komissiya"), Direction::Outflow, fee.amount);
        click(p, QStringLiteral("post-type-customer_in"));
        snap(&window, QStringLiteral("line-open") + suffix);

        click(p, QStringLiteral("line-pick-payment"));
        QWidget *picker = nullptr;
        // The picker is a separate top-level window, so it is searched for by object name until it
        // is visible.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName() == u"payment-picker" && t->isVisible())
                    picker = t;
            return picker != nullptr;
        }));
        snap(picker, QStringLiteral("line-picker") + suffix);
        // Closes the picker without choosing a payment; the cast relies on the widget being a
        // QDialog.
        static_cast<QDialog *>(picker)->reject();
        settle();

        click(p, QStringLiteral("post-cancel"));
        p->addPart(a.id, a.number, Direction::Inflow, a.amount);
        click(p, QStringLiteral("part-remove-") + QString::number(fee.id));
        click(p, QStringLiteral("line-match"));
        ASSERT_TRUE(done(p));
        snap(&window, QStringLiteral("line-matched") + suffix);
        stack->popToRoot();
        settle();

        // A suspense posting waiting to be reclassified, on a narrow window.
        const qint64 open =
            addLine(Direction::Outflow, 480000, QStringLiteral("Nomaʼlum"), QStringLiteral("Aniqlanmagan"));
        BankMatchScreen *s = openLine(open);
        click(s, QStringLiteral("post-type-suspense"));
        click(s, QStringLiteral("post-go"));
        ConfirmDialog *confirm = waitDialog<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        snap(confirm, QStringLiteral("line-post-confirm") + suffix);
        confirm->accept();
        ASSERT_TRUE(done(s));
        // The payment's id is only known after posting, so it is read from the line's matches to
        // form the button's name. Links already undone are passed over.
        for (const BankLineMatch &m : s->line().matches)
            if (!m.unmatchedAt && m.operationType.startsWith(QStringLiteral("suspense")))
                click(s, QStringLiteral("line-reclass-") + QString::number(m.paymentId));
        click(s, QStringLiteral("post-type-expense_out"));
        window.resize(960, 900);
        snap(&window, QStringLiteral("line-reclass-narrow") + suffix);
        // Restores the wide size, or the next language's pictures would be taken in the narrow
        // window.
        window.resize(1440, 940);
        stack->popToRoot();
        settle();
    }
}

} // namespace bank_match_snapshots_test
