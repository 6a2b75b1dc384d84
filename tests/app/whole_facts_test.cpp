// Free text may give way with "…", the facts it carries may not: the walk's judge reads the amount, the
// name and the day an audit entry gives as names, whole in what the cell shows, while the comment beside
// them is cut. Each case is a cell of the audit log's kind at a width that shows the fault or not.
#ifdef ORV_WITH_DEMO

#include "layout_checks.h"
#include "walk_checks.h"

#include "theme/text_style.h"
#include "widgets/clamped_text.h"
#include "widgets/free_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace whole_facts_test {

using namespace orv;

namespace {

const QString kAmount = QStringLiteral("Summa: 1\u00A0250\u00A0000,00");
const QString kName = QStringLiteral("Xodim: Abdurahmonova Dilnoza");
const QString kDay = QStringLiteral("Sana: 09.03.2025");
const QString kComment = QStringLiteral("Izoh: QWE-10001 QWE-10002 QWE-10003 QWE-10004 QWE-10005 QWE-10006 QWE-10007 "
                                        "QWE-10008 QWE-10009 QWE-10010 QWE-10011 QWE-10012");

QString joined(const QStringList &entries)
{
    return entries.join(QStringLiteral(" \u00B7 "));
}

} // namespace

TEST(WholeFacts, AFactOfFreeTextCutIsANameCutAndTheCommentMayGiveWay)
{
    const test::layout::ThemeApplied theme;
    struct Case
    {
        const char *what;
        QStringList entries;
        QStringList facts;
        int lines;
        int width;
        // The fact the judge names, or nothing.
        QString cut;
    };
    const std::vector<Case> cases{
        // One line where the amount's end falls: the details cut back to a single line.
        {"the amount cut on one line", {kAmount, kName, kDay, kComment}, {kAmount, kName, kDay}, 1, 130, kAmount},
        // Two lines that end inside the name: the second fact is cut.
        {"the name cut on the second line", {kAmount, kName, kDay, kComment}, {kAmount, kName, kDay}, 2, 200, kName},
        // Two lines that hold every fact; the comment after them gives way.
        {"the facts whole, the comment cut", {kAmount, kName, kDay, kComment}, {kAmount, kName, kDay}, 2, 420, {}},
        // A comment alone is free text: cut, it is no fault.
        {"a comment alone cut", {kComment}, {}, 1, 200, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(600, 200);
        auto *text = wholeParts(new ClampedText(joined(c.entries), Tx::cell(), c.lines, &window), c.facts);
        const int height = int(std::ceil(QFontMetricsF(text->font()).lineSpacing() * c.lines));
        text->setGeometry(10, 10, c.width, height);
        window.show();
        test::layout::settle();
        ASSERT_TRUE(text->isCut()) << "every case cuts something";
        const QStringList faults = test::walk::coveredOrCut(&window);
        const QString said = faults.join(u'\n');
        if (c.cut.isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(QStringLiteral("a name, amount, date or title cut")) &&
                        said.contains(c.cut.left(12)))
                << said.toStdString();
        }
    }
}

// Qt's own buttons and drop-downs on a dialog (the save dialog's Save and Cancel, its file types) are
// read as the kit's are: a label wider than its button, or a chosen item wider than its field, is cut.
TEST(WholeFacts, AQtButtonOrDropDownOnADialogCutIsSeen)
{
    const test::layout::ThemeApplied theme;
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "laid out soundly" : "narrowed");
        QWidget window;
        window.resize(600, 300);
        window.show();
        QDialog dialog(&window);
        auto *column = new QVBoxLayout(&dialog);
        auto *types = new QComboBox;
        types->addItem(QStringLiteral("Excel ishchi kitobi (*.xlsx)"));
        auto *buttons = new QDialogButtonBox;
        QPushButton *save = buttons->addButton(QStringLiteral("Saqlash"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Bekor qilish"), QDialogButtonBox::RejectRole);
        if (!sound) {
            save->setFixedWidth(30);
            types->setFixedWidth(60);
        }
        column->addWidget(types);
        column->addWidget(buttons);
        dialog.show();
        test::layout::settle();
        const QString said = test::walk::coveredOrCut(&window).join(u'\n');
        EXPECT_EQ(said.contains(QStringLiteral("a button's label cut: \"Saqlash\"")), !sound) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("a drop-down's choice cut")), !sound) << said.toStdString();
        if (sound) {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        }
    }
}

} // namespace whole_facts_test

#endif
