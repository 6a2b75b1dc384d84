#include "wait.h"
#include "widgets/clamped_text.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/wheel_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace input_traps_test {

using namespace orv;
using namespace orv::test;

// A long form in a scroll area, with one input of the kind under test near its top.
struct LongForm
{
    explicit LongForm(QWidget *input)
    {
        window.resize(400, 300);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(60);
        column->addWidget(input);
        column->addSpacing(2000);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }

    // One notch of the wheel down over the middle of `target`, delivered as Qt delivers it.
    static void wheelDown(QWidget *target)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        settle();
    }

    QWidget window;
    QScrollArea *scroll = nullptr;
};

struct WheelCase
{
    const char *name;
    std::function<QWidget *()> make;
    // The input's value as text, to see whether the wheel changed it.
    std::function<QString(QWidget *)> value;
};

std::vector<WheelCase> wheelCases()
{
    return {
        {"drop-down (the kit's select field)",
         [] {
             return static_cast<QWidget *>(new SelectField<int>(1,
                                                                {{1, QStringLiteral("Transport")},
                                                                 {2, QStringLiteral("Soliq")},
                                                                 {3, QStringLiteral("Ijara")}},
                                                                [](const int &) {}));
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }},
        {"number box",
         [] {
             auto *box = new QSpinBox;
             box->setRange(0, 100);
             box->setValue(50);
             return static_cast<QWidget *>(box);
         },
         [](QWidget *w) { return QString::number(static_cast<QSpinBox *>(w)->value()); }},
        {"date box", [] { return static_cast<QWidget *>(new QDateEdit(QDate(2026, 12, 16))); },
         [](QWidget *w) { return static_cast<QDateEdit *>(w)->date().toString(Qt::ISODate); }},
    };
}

// Scrolling a long form with the pointer over a drop-down, number box or date box scrolls the form
// and leaves the value as it was; the wheel turns the input only once the input has the focus, and
// the wheel itself never hands it the focus.
TEST(WheelGuard, AnInputTurnsWithTheWheelOnlyWithTheFocus)
{
    installWheelGuard();
    installWheelGuard(); // a second call changes nothing
    for (const WheelCase &c : wheelCases()) {
        SCOPED_TRACE(c.name);
        QWidget *input = c.make();
        LongForm form(input);
        const QString before = c.value(input);
        EXPECT_NE(input->focusPolicy(), Qt::WheelFocus) << "the wheel gives no focus";
        ASSERT_FALSE(input->hasFocus());

        LongForm::wheelDown(input);
        EXPECT_EQ(c.value(input), before) << "the value stays while the form scrolls";
        EXPECT_GT(form.scroll->verticalScrollBar()->value(), 0) << "the wheel scrolls the form";
        EXPECT_FALSE(input->hasFocus());

        form.scroll->verticalScrollBar()->setValue(0);
        input->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }));
        LongForm::wheelDown(input);
        EXPECT_NE(c.value(input), before) << "a focused input turns with the wheel";
    }
}

// A note capped at two lines ends with "…" when it needs more, keeps the whole text in its tooltip,
// and shows a short text as it is; given the room of one line (a table row lower than two), it shows
// one line, cut with "…" when the text needs more.
TEST(ClampedText, ACutNoteEndsWithAnEllipsisAndKeepsTheWholeTextInItsTooltip)
{
    const QString longText =
        QStringLiteral("Debitorlik qarzi oʻrtacha 45 kunda undiriladi, bu oʻtgan oydagidan "
                       "sekinroq; katta qarzdorlar bilan ishlash kerak, ayniqsa muddati "
                       "oʻtgan buyurtmalar boʻyicha, chunki ular oylik natijaga taʼsir qiladi.");
    const QString twoLines = QStringLiteral("Summa: 1 200 000 soʻm · Raqam: PAY-20250310-185");
    const struct
    {
        const char *name;
        QString text;
        int roomLines; // 0: the height the note asks for
        bool cut;
    } cases[] = {
        {"long", longText, 0, true},
        {"short", QStringLiteral("45 kun"), 0, false},
        {"two lines in their own room", twoLines, 0, false},
        {"two lines in the room of one", twoLines, 1, true},
        {"short in the room of one", QStringLiteral("45 kun"), 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClampedText note(c.text, Tx::caption(), 2);
        const QFontMetrics metrics(note.font());
        const int height = c.roomLines > 0 ? c.roomLines * metrics.lineSpacing() + metrics.lineSpacing() / 2
                                           : note.heightForWidth(220);
        note.resize(220, height);
        if (c.text == twoLines) {
            ASSERT_GT(note.heightForWidth(220), metrics.lineSpacing() + 1) << "the text takes two lines at this width";
        }
        EXPECT_EQ(note.toolTip(), c.text);
        EXPECT_EQ(note.isCut(), c.cut);
        const QStringList lines = note.shownText().split(u'\n');
        EXPECT_LE(lines.size(), c.roomLines > 0 ? c.roomLines : 2);
        EXPECT_LE(lines.size() * metrics.lineSpacing(), std::max(height, metrics.lineSpacing())) << "every line shown has room";
        EXPECT_EQ(lines.back().endsWith(u'…'), c.cut) << note.shownText().toStdString();
        if (!c.cut) {
            EXPECT_EQ(QStringList(lines).join(u' '), c.text);
        }
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), 220) << line.toStdString();
        EXPECT_LE(note.heightForWidth(220), 2 * metrics.lineSpacing() + 1);
    }
}

struct PickRow
{
    int id;
    QString name;
};

// The chosen row of a table is drawn as chosen; the others are not.
TEST(OrvTableSelection, TheChosenRowIsMarked)
{
    std::vector<Col<PickRow>> cols;
    cols.push_back(
        {.title = QStringLiteral("Name"), .cell = [](const PickRow &r) { return cellText(r.name); }});
    auto table = std::make_unique<OrvTable<PickRow>>(
        std::move(cols),
        std::vector<PickRow>{{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}},
        OrvTableArgs<PickRow>{
            .onTap = [](const PickRow &) {},
            .rowKey = [](const PickRow &r) { return QStringLiteral("row-") + QString::number(r.id); },
            .isSelected = [](const PickRow &r) { return r.id == 2; }});
    table->resize(400, 300);
    table->show();
    settle();
    for (int id : {1, 2, 3}) {
        auto *row = table->findChild<QWidget *>(QStringLiteral("row-") + QString::number(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->property("selected").toBool(), id == 2) << id;
    }
}

// Errors set when a long form is sent: the topmost field with an error is scrolled into view, even
// when a field further down got its error first.
TEST(FirstError, TheTopmostErrorIsScrolledIntoView)
{
    QWidget window;
    window.resize(400, 300);
    auto *outer = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    std::vector<FieldBox *> boxes;
    for (int i = 0; i < 12; ++i) {
        auto *box = new FieldBox(QStringLiteral("Field %1").arg(i), new QLineEdit);
        box->setMinimumHeight(90);
        column->addWidget(box);
        boxes.push_back(box);
    }
    scroll->setWidget(content);
    outer->addWidget(scroll);
    window.show();
    settle();
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    boxes[11]->setError(QStringLiteral("last"));
    boxes[7]->setError(QStringLiteral("first of the burst"));
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() > 0; }));
    settle();
    const QRect inView(boxes[7]->mapTo(scroll->viewport(), QPoint(0, 0)), boxes[7]->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "the topmost error stands in view";

    // An error that stays set is not a new one: scrolling away leaves the form where the user put it.
    scroll->verticalScrollBar()->setValue(0);
    boxes[7]->setError(QStringLiteral("first of the burst"));
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// A click opens the calendar, yet a date typed then reaches the field: the first digit closes the
// calendar and the rest goes on in the field; the calendar is the kit's (no grid, short day names).
TEST(DateFieldTyping, ADateTypedWhileTheCalendarIsOpenIsTaken)
{
    QWidget window;
    auto *row = new QVBoxLayout(&window);
    std::optional<QDate> picked;
    auto *field = new DateField({.value = QDate(2026, 12, 16),
                                 .onChanged = [&picked](const QDate &d) { picked = d; },
                                 .last = QDate(2026, 12, 16)});
    row->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
    DatePopup *popup = field->openPicker();
    ASSERT_NE(popup, nullptr);
    settle();
    EXPECT_FALSE(popup->calendar()->isGridVisible());
    EXPECT_EQ(popup->calendar()->horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
    // Keys go where the open calendar takes them: its day table.
    QWidget *keys = popup->calendar()->findChild<QAbstractItemView *>();
    ASSERT_NE(keys, nullptr);
    for (const QChar c : QStringLiteral("15.12.2026")) {
        QWidget *target = popup ? keys : field;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        popup = field->picker();
    }
    settle();
    EXPECT_EQ(field->picker(), nullptr) << "the calendar closed at the first digit";
    EXPECT_EQ(field->typedText(), QStringLiteral("15.12.2026"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, QDate(2026, 12, 15));
}

} // namespace input_traps_test
