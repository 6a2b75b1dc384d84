#pragma once

// The layout checks of the screen walks, shared by the walk of every section and the day test: what is
// cut, covered or out of reach on the state now shown, with the settling that lets a state stand still
// first and the staying meeting card that stands over every page. Widgets are walked; nothing is
// compared pixel by pixel.

#include "app_rig.h"
#include "walk_checks.h"

#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "platform/clock.h"
#include "theme/orv_theme.h"
#include "theme/text_style.h"
#include "widgets/choice_menu.h"
#include "widgets/fields/money_field.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/list/orv_table.h"
#include "widgets/modal_place.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>

#include <algorithm>
#include <functional>

namespace orv::test::layout {

// The program's look (style, palette, font, style sheet) for the time of one test: paddings, fonts and
// scroll bars change what fits, so the walk and the pictures see what a user sees. The previous look
// comes back afterwards, so the other tests of this program keep theirs.
struct ThemeApplied
{
    ThemeApplied()
        : style(QApplication::style()->name())
        , palette(QApplication::palette())
        , font(QApplication::font())
        , sheet(qApp->styleSheet())
    {
        OrvTheme::light().apply(*qApp);
    }
    ~ThemeApplied()
    {
        qApp->setStyleSheet(sheet);
        QApplication::setStyle(QStyleFactory::create(style));
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
    QString style;
    QPalette palette;
    QFont font;
    QString sheet;
};

// The widest a naming column's text grows before it is cut (the table's cap less the cell's padding).
inline constexpr int kNameCap = 330;

// Settles layouts and the demo's answers (no latency): posted layout requests, timers of zero and the
// coroutines they resume.
// A page whose answers come over several hops lays out more than once: it has settled when two
// rounds in a row leave every visible widget where it was.
inline void settle()
{
    const auto layoutNow = [] {
        QList<QRect> out;
        const QWidgetList tops = walk::shownWindows();
        for (QWidget *top : tops)
            if (top->isVisible())
                for (const QWidget *w : walk::visibleWidgets(top, tops))
                    if (w->isVisible())
                        out << QRect(w->mapTo(top, QPoint(0, 0)), w->size());
        return out;
    };
    // Some of it waits on short timers, so later rounds let a little time pass; three still rounds in a
    // row end it.
    QList<QRect> before;
    int still = 0;
    for (int round = 0; round < 40; ++round) {
        if (round >= 6)
            QThread::msleep(5);
        drain();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> now = layoutNow();
        still = now == before ? still + 1 : 0;
        if (round >= 6 && still >= 3)
            return;
        before = std::move(now);
    }
}

inline bool isLabel(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const TextLine *>(w) ||
           qobject_cast<const MoneyText *>(w) || qobject_cast<const StatusPill *>(w);
}

inline QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *line = qobject_cast<const TextLine *>(w))
        text = line->text();
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    QString path;
    for (const QWidget *p = w->parentWidget(); p && path.count(u'/') < 4; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + u'/' + path;
    return path + name + (text.isEmpty() ? QString() : QStringLiteral(" \"") + text.left(40) + u'"');
}

// A figure as amounts are written: digits in groups, a decimal comma, an optional sign and word.
inline bool looksLikeAmount(const QString &text)
{
    static const QRegularExpression amount(
        QRegularExpression::anchoredPattern(QString::fromUtf8(R"([+\x{2212}-]?\s?\d{1,3}([\s\x{00A0}\x{202F}]\d{3})*(,\d{1,2})?(\s\S+)?)")));
    return amount.match(text.trimmed()).hasMatch();
}

inline bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w);
}

inline bool isErrorLine(const QWidget *w)
{
    const QString name = w->objectName();
    return name == u"field-error" || name.endsWith(QLatin1String("-error"));
}

// The part of the widget on view in its window: clipped by every parent (a field scrolled out of its
// scroll area's view lies under nothing).
inline QRect inWindow(const QWidget *w)
{
    QRect shown(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return shown;
}

// A cut amount is a wrong amount: a figure faded or cut with "…", or a money field scrolled.
inline QStringList cutAmounts(const QWidget *w)
{
    if (auto *money = qobject_cast<const MoneyText *>(w);
        money && money->args().overflow != Overflow::ScaleDown && money->width() < money->sizeHint().width())
        return {QStringLiteral("cut amount: ") + money->amountText() + QStringLiteral(" in ") + describe(w)};
    // A tile's figure scales down to fit rather than being cut.
    if (auto *line = qobject_cast<const TextLine *>(w);
        line && line->isCut() && looksLikeAmount(line->text()) && line->objectName() != u"stat-value")
        return {QStringLiteral("cut amount: ") + line->text() + QStringLiteral(" in ") + describe(w)};
    if (auto *field = qobject_cast<const MoneyField *>(w);
        field && !field->text().isEmpty() && field->widthFor(field->text()) > field->width())
        return {QStringLiteral("amount cut in its field: ") + field->text() + QStringLiteral(" in ") + describe(w)};
    return {};
}

// A text read sign by sign: a number, a code ("QSM-2611-0042"), a tax number, a phone, a date. It holds a
// digit and no word of free text (three lower-case letters in a row).
inline bool looksLikeCode(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression word(QStringLiteral("\\p{Ll}{3,}"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    return !t.isEmpty() && t.size() <= 40 && t.contains(digit) && !t.contains(word);
}

// Whether the whole of `w` is on view or can be brought into view by a scroll area around it.
inline bool reachable(const QWidget *w)
{
    if (inWindow(w).height() >= w->height())
        return true;
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto *area = qobject_cast<const QScrollArea *>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const int bottom = w->mapTo(area->widget(), QPoint(0, w->height())).y();
        const QScrollBar *bar = area->verticalScrollBar();
        const int reach = area->viewport()->height() + (bar->isEnabled() ? bar->maximum() : 0);
        return bottom <= reach + 1 && reachable(area);
    }
    return false;
}

// Whether a table's last row can be brought into view: by its own scroll bar, or (a table as tall as
// its rows) by the page's scroll area.
inline bool lastRowReachable(const OrvTableBase *table)
{
    if (table->rowCount() == 0 || table->placeholder())
        return true;
    if (table->isShrinkWrap())
        return reachable(table);
    const QWidget *body = nullptr;
    for (int r = 0; r < table->rowCount() && !body; ++r)
        if (const QWidget *row = table->builtRow(r))
            body = row->parentWidget();
    if (!body)
        return false;
    const int content = table->rowCount() * table->rowHeight();
    const QScrollBar *bar = table->scrollBar();
    const int reach = body->height() + (bar->isVisible() ? bar->maximum() : 0);
    // A table with room for less than one row shows nothing a wheel could scroll to.
    return body->height() >= std::min(content, table->rowHeight()) && reach >= content && reachable(body);
}

// The page's controls (buttons, fields, drop-downs) that a pop-up card covers.
inline QStringList coveredControls(QWidget *root, const QWidget *popup)
{
    QStringList faults;
    if (!popup || !popup->isVisible())
        return faults;
    const QRect card(popup->mapTo(popup->window(), QPoint(0, 0)), popup->size());
    for (QWidget *w : walk::visibleWidgets(root)) {
        if (!w->isVisible() || !w->isEnabled() || popup->isAncestorOf(w) || w == popup ||
            w->window() != popup->window())
            continue;
        if (!test::walk::isControl(w))
            continue;
        if (inWindow(w).intersects(card))
            faults << QStringLiteral("control under a pop-up card: ") + describe(w);
    }
    return faults;
}

// What is wrong with the visible tree under `root`, one line per fault.
inline QStringList layoutFaults(QWidget *root)
{
    QStringList faults;
    const QList<QWidget *> all = walk::visibleWidgets(root);
    QList<QWidget *> inputs;
    for (QWidget *w : all)
        if (w->isVisible() && isInput(w) && w->width() > 0 && w->height() > 0)
            inputs << w;
    for (QWidget *w : all) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        faults += cutAmounts(w);
        // A code or a date cut short reads as another one: the table gives way on free text first.
        if (auto *line = qobject_cast<const TextLine *>(w);
            line && line->isCut() && looksLikeCode(line->text()) && !looksLikeAmount(line->text()) &&
            line->objectName() != u"stat-value")
            faults << QStringLiteral("cut code or date: ") + line->text() + QStringLiteral(" in ") +
                          describe(w);
        // An error line stands beside or under its field, never over one.
        if (isErrorLine(w)) {
            for (QWidget *input : inputs)
                if (!w->isAncestorOf(input) && !input->isAncestorOf(w) && w->window() == input->window() &&
                    inWindow(w).intersects(inWindow(input)))
                    faults << QStringLiteral("error over a field: ") + describe(w) + QStringLiteral(" × ") + describe(input);
        }
        if (auto *table = qobject_cast<OrvTableBase *>(w)) {
            for (const int c : table->cutTitles())
                faults << QStringLiteral("cut column title: ") + table->columnInfos()[c].title + QStringLiteral(" in ") +
                              describe(table);
            if (!lastRowReachable(table)) {
                const QScrollBar *bar = table->scrollBar();
                faults << QStringLiteral("last row cannot be reached: ") + describe(table) +
                              QStringLiteral(" (rows %1 × %2, table %3 px, in window %4 px, bar %5 max %6, wrap %7)")
                                  .arg(table->rowCount())
                                  .arg(table->rowHeight())
                                  .arg(table->height())
                                  .arg(inWindow(table).height())
                                  .arg(bar->isVisible())
                                  .arg(bar->maximum())
                                  .arg(table->isShrinkWrap());
            }
            // A title that widens its column must not push the last columns out of the table.
            const auto spans = OrvTableBase::spans(table->columnInfos(), table->header()->width());
            if (!spans.empty() &&
                spans.back().x + spans.back().width > table->header()->width() - OrvTableBase::kRowInset)
                faults << QStringLiteral("columns run past the table's edge: ") + describe(table);
            // The column that names a row shows the name whole (names up to the column's cap), unless it
            // gave way to the amounts: then the row had no room to spare.
            for (int c = 0; c < int(table->columnInfos().size()); ++c) {
                if (!table->columnInfos()[c].names || (c < int(spans.size()) && spans[c].width < table->columnInfos()[c].natural))
                    continue;
                for (int r = 0; r < table->rowCount(); ++r) {
                    QWidget *cell = table->cellWidget(r, c);
                    // A two-line cell names the row on its first line; its second, a note, may give way.
                    if (auto *two = qobject_cast<TwoLine *>(cell)) {
                        if (two->isVisible() && two->width() < kNameCap && !walk::cutOfTwoLine(two, false).isEmpty())
                            faults << QStringLiteral("cut name: ") + two->primary() + QStringLiteral(" in ") + describe(table);
                        continue;
                    }
                    if (cell && cell->isVisible() && cell->width() < kNameCap && cell->sizeHint().width() > cell->width())
                        faults << QStringLiteral("cut name: ") + cell->accessibleName().section(u'\n', 0, 0) +
                                      QStringLiteral(" in ") + describe(table);
                }
            }
        }
        if (auto *toolbar = qobject_cast<ListToolbar *>(w)) {
            for (QScrollBar *bar : toolbar->findChildren<QScrollBar *>())
                if (bar->isVisible() && bar->orientation() == Qt::Horizontal)
                    faults << QStringLiteral("filter row scrolls sideways: ") + describe(toolbar);
        }
        if (!isLabel(w) || !w->parentWidget())
            continue;
        // Labels may lie over nothing but their own parent: a sibling under or over one is text
        // drawn over another control.
        for (QObject *o : w->parentWidget()->children()) {
            auto *sibling = qobject_cast<QWidget *>(o);
            if (!sibling || sibling == w || !sibling->isVisible() || sibling->isWindow() || sibling->width() <= 0 ||
                sibling->height() <= 0)
                continue;
            if (w->geometry().intersects(sibling->geometry()))
                faults << QStringLiteral("label over another widget: ") + describe(w) + QStringLiteral(" × ") +
                              describe(sibling);
        }
    }
    faults.removeDuplicates();
    return faults;
}

// The tallest a dialog may be: the window's height.
inline constexpr int kDialogMaxHeight = 800;

inline QStringList dialogFaults(const QWidget *window = nullptr)
{
    QStringList faults;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (!dialog || !dialog->isVisible())
            continue;
        for (const QString &f : layoutFaults(dialog))
            faults << dialog->objectName() + QStringLiteral(": ") + f;
        if (dialog->height() > kDialogMaxHeight)
            faults << dialog->objectName() + QStringLiteral(": taller than ") + QString::number(kDialogMaxHeight) +
                          QStringLiteral(" px: ") + QString::number(dialog->height());
        // Its buttons are on the screen: the dialog ends inside the window it stands over.
        if (window && window->isVisible() && dialog->frameGeometry().bottom() > window->frameGeometry().bottom())
            faults << dialog->objectName() + QStringLiteral(": runs past the window's bottom edge");
        // Nor is it squeezed: it has the height its content needs at its width.
        if (QLayout *column = dialog->layout()) {
            const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(dialog->width())
                                                           : column->totalMinimumSize().height();
            if (dialog->height() < std::min(needed, kDialogMaxHeight))
                faults << dialog->objectName() + QStringLiteral(": squeezed to ") + QString::number(dialog->height()) +
                              QStringLiteral(" px of ") + QString::number(needed);
        }
    }
    return faults;
}

// With ORV_SNAP_DIR set, a picture of the window (and of each open dialog) for a person to look at:
// layout/<lang>/<name>.png.
inline void snap(QWidget *window, const QString &name)
{
    // Writing the picture is optional; the checks of the calling test run whether or not it is written.
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QDir(dir).filePath(QStringLiteral("layout/") + code(L10n::lang()));
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->grab().save(QDir(folder).filePath(name + QStringLiteral("-dialog") + QString::number(++n) + QStringLiteral(".png")));
    // An open list and the toast are windows of their own: each its own picture.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && (qobject_cast<ChoiceMenu *>(top) || top == Toast::current()))
            top->grab().save(QDir(folder).filePath(name + (top == Toast::current() ? QStringLiteral("-toast")
                                                                                   : QStringLiteral("-menu")) +
                                                   QStringLiteral(".png")));
}

inline void closeDialogs()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    settle();
}

// A started meeting's card, which stays until closed, over the window: the walk checks on every page
// that it covers none of the page's controls. Null where the program has no banner view.
inline QWidget *showStayingCard(AppRig &rig)
{
    auto *host = dynamic_cast<MeetingBannerHost *>(rig.entry->services().meetings.get().watcher().banners());
    auto *place = rig.window->findChild<ModalPlace *>();
    if (!host || !place || !place->anchor())
        return nullptr;
    MeetingInfo meeting;
    meeting.id = 990001;
    meeting.rawTitle = QStringLiteral("Haftalik yigʻilish");
    meeting.status = MeetingStatus::Live;
    meeting.startsAt = Clock::current().now().toUTC().addSecs(-600);
    meeting.startedAt = meeting.startsAt;
    host->show(
        place->anchor(), MeetingAlert{MeetingAlertKind::Started, meeting, {}}, [] {}, [] {});
    return host->stack();
}

// A fault a loaded machine shows mid-layout (rows that came in after the window stood still for a few
// rounds) is gone a moment later; a real one stays. So a state with faults is looked at once more
// after half a second of the event loop, and that second look is the verdict.
inline QStringList lasting(const std::function<QStringList()> &look)
{
    QStringList faults = look();
    if (faults.isEmpty())
        return faults;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    settle();
    return look();
}

// Where the staying card stands over the page now shown, and what it covers.
inline QStringList popupFaults(QWidget *shell, const QPointer<QWidget> &card)
{
    if (!card)
        return {};
    if (auto *stack = qobject_cast<MeetingBannerStack *>(card.data())) {
        stack->place();
        // A strip the page gives up for the card takes its room at the next layout pass; the card may
        // go meanwhile (its meeting ends), and then covers nothing.
        settle();
        if (!card)
            return {};
    }
    return coveredControls(shell, card);
}

} // namespace orv::test::layout
