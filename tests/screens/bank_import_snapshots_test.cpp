// Writes pictures of the statement import wizard to the folder named by ORV_SNAP_DIR, in Uzbek,
// Russian and English: the file step (empty, and with a file above the limit), the column mapping,
// the check with rejected rows, the commit in progress, the done view with the automatic matching's
// result, and the cancelled view. Without the variable the test does nothing.
#include "bank_import_fixture.h"

#include "api/models/bank_import.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"

#include <QCheckBox>
#include <QDir>

namespace bank_import_snapshots_test {

using namespace orv;
using namespace orv::test;

QString importSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

class ImportSnapshots : public ImportOnTheDemo
{
protected:
    // GTEST_SKIP returns from this method, so without a folder the base set-up with its sign-in
    // and window does not run, nor does the test body. The theme is applied before the base shows
    // its window, so the first picture already has it.
    void SetUp() override
    {
        if (importSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(importSnapDir());
        OrvTheme::light().apply(*qApp);
        ImportOnTheDemo::SetUp();
    }

    // Settles again after the animations, because their end can set off further changes. It grabs
    // the main window, so a separate dialog needs its own grab.
    void snap(const QString &name)
    {
        settle();
        orv::test::waitForAnimations();
        settle();
        window.grab().save(QDir(importSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    bool rowsShown(QWidget *w)
    {
        // The list is looked up anew on each poll, since it may not exist yet; it counts as shown
        // once it has a page and no load is running.
        return waitUntil([&] {
            auto *l = w->findChild<DataListPage<BankImportRow> *>(QStringLiteral("imp-rows"));
            return l && l->page() && !l->isLoading();
        });
    }
};

// Two good rows, two bad ones (31 February, and 12abc as an amount), then the asked number of
// generated rows. The tag stands in each data row, so the three languages upload different bytes
// to the one demo server they share.
QByteArray snapStatement(const QByteArray &tag, int rows)
{
    QByteArray out = "Sana;Hujjat;Kontragent;INN;Summa;Maqsad\r\n";
    out += "05.03.2026;77;Qurilish Savdo MChJ;301234567;12500000.00;Shartnoma 12 bo'yicha to'lov " + tag +
           "\r\n";
    out += "06.03.2026;78;Ijara Servis XK;302345678;-4500000;Mart ijarasi " + tag + "\r\n";
    out += "31.02.2026;79;Gamma;303456789;100000;" + tag + "\r\n";
    out += "07.03.2026;80;Delta;304567890;12abc;" + tag + "\r\n";
    // 1 + i % 9 stays within 1 to 9, so the fixed leading zero gives a two-digit day; i = 9 starts
    // again at 01. The INN column is left empty.
    for (int i = 0; i < rows; ++i)
        out += "0" + QByteArray::number(1 + i % 9) + ".03.2026;" + QByteArray::number(100 + i) + ";Mijoz " +
               QByteArray::number(i) + ";;" + QByteArray::number(150000 + i * 1000) + ";To'lov " + tag +
               "\r\n";
    return out;
}

TEST_F(ImportSnapshots, EveryStepInThreeLanguages)
{
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        const QByteArray tag = code(lang).toLatin1();

        BankImportScreen *w = openWizard();
        ASSERT_NE(w, nullptr);
        snap(QStringLiteral("import-file") + suffix);

        // Built by hand because willGive takes the size from the bytes: this one claims one byte
        // over 20 MiB while holding no content.
        PickedFile big;
        big.name = QStringLiteral("vipiska-2026-yil-mart-oyi-uchun-toʻliq-hisobot.csv");
        big.size = 20 * 1024 * 1024 + 1;
        big.tooLarge = true;
        pick->answers.push_back({big, false});
        click(w, QStringLiteral("imp-pick"));
        settle();
        snap(QStringLiteral("import-file-too-large") + suffix);

        pickAndUpload(w, QStringLiteral("vipiska-mart.csv"), snapStatement(tag, 30));
        ASSERT_EQ(w->step(), 3);
        ASSERT_TRUE(rowsShown(w));
        snap(QStringLiteral("import-check-rejected") + suffix);
        auto *validTile = w->findChild<QWidget *>(QStringLiteral("imp-valid"));
        ASSERT_NE(validTile, nullptr);
        // Clicked directly, since click() looks for a Btn and the tile is found as a plain widget.
        // The rows are then awaited again before the picture.
        QTest::mouseClick(validTile, Qt::LeftButton, {}, validTile->rect().center());
        settle();
        ASSERT_TRUE(rowsShown(w));
        snap(QStringLiteral("import-check-valid") + suffix);

        click(w, QStringLiteral("imp-map-edit"));
        snap(QStringLiteral("import-mapping") + suffix);
        click(w, QStringLiteral("imp-map-back"));

        // The statement has rejected rows, which need consent to commit. The box is ticked first
        // because click() fails on a disabled button.
        w->findChild<QCheckBox *>(QStringLiteral("imp-partial"))->setChecked(true);
        settle();
        click(w, QStringLiteral("imp-commit"));
        // Waits for both conditions, as the step alone does not show that the screen has finished
        // its work.
        ASSERT_TRUE(waitUntil([&] { return w->step() == 4 && !w->isBusy(); }));
        click(w, QStringLiteral("imp-auto"));
        ASSERT_TRUE(waitUntil([&] { return !w->isBusy(); }));
        snap(QStringLiteral("import-done") + suffix);
        stack->popToRoot();
        settle();

        // A mapping the server could not make, headers in Cyrillic.
        BankImportScreen *m = openWizard();
        // The row joined with the tag is a temporary; it lives until the whole call ends, and by
        // then utf8Lines has copied it.
        pickAndUpload(
            m, QStringLiteral("выписка.csv"),
            utf8Lines({"Дата;Плательщик;Приход;Назначение", "05.03.2026;ООО Вега;300000;Оплата " + tag}));
        ASSERT_EQ(m->step(), 2);
        snap(QStringLiteral("import-mapping-needed") + suffix);
        click(m, QStringLiteral("imp-cancel"));
        ConfirmDialog *dialog = nullptr;
        // The confirmation is a window of its own, so it is sought among the application's
        // top-level widgets, and hidden ones are passed over.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<ConfirmDialog *>(t); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }));
        dialog->grab().save(
            QDir(importSnapDir())
                .filePath(QStringLiteral("import-cancel-dialog") + suffix + QStringLiteral(".png")));
        dialog->accept();
        ASSERT_TRUE(waitUntil([&] { return m->step() == 4; }));
        snap(QStringLiteral("import-cancelled") + suffix);
        stack->popToRoot();
        settle();

        // A commit that runs in chunks.
        BankImportScreen *c = openWizard();
        // 620 rows, with amounts from 1000 to 1619, are too many for one commit call: click()
        // below requires a visible resume button once the commit has returned. No row is
        // malformed, so no consent is ticked.
        QByteArray many = "Sana;Hujjat;Kontragent;Summa;Maqsad\r\n";
        for (int i = 0; i < 620; ++i)
            many += "02.03.2026;" + QByteArray::number(i) + ";Mijoz " + tag + ';' +
                    QByteArray::number(1000 + i) + ";To'lov\r\n";
        pickAndUpload(c, QStringLiteral("katta.csv"), many);
        ASSERT_EQ(c->step(), 3);
        click(c, QStringLiteral("imp-commit"));
        ASSERT_TRUE(waitUntil([&] { return c->step() == 4 && !c->isBusy(); }));
        click(c, QStringLiteral("imp-resume"));
        ASSERT_TRUE(waitUntil([&] { return !c->isBusy(); }));
        snap(QStringLiteral("import-committing") + suffix);
        // Returns to the root page so that the next language's wizard opens from the same starting
        // point.
        stack->popToRoot();
        settle();
    }
}

} // namespace bank_import_snapshots_test
