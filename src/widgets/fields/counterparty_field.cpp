/*
 * Lets the user search for a counterparty and shows the chosen one as a chip in place of the
 * search box. Typed text restarts a debounce timer; its timeout runs the search, whose result goes
 * into m_options and from there into the rows of CounterpartyOptions. The field owns the options
 * and the highlight, while the list holds rows built from them and reports back an index through
 * onHover and onPick. The list is a window of its own that does not take focus, so eventFilter
 * handles its keys on the search box and keeps it in place when the field or its ancestors move.
 */
#include "widgets/fields/counterparty_field.h"

#include "api/orv_money_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/progress_line.h"
#include "widgets/text_runs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Measured from the top of the search box down to the top of the list.
constexpr int kListOffset = 50;
// The list's width while the search box has no usable width of its own yet.
constexpr int kUnlaidWidth = 400;
const QColor kChipBorder = QColor::fromRgba(0xFFC9DAFB);

// One option of the floating list: the name, the phone and note under it, and a debt at the right.
class OptionRow final : public QWidget
{
public:
    // The row keeps ready-made texts and its index, not the counterparty. The index refers to the
    // options passed to showOptions(), so rows have to be rebuilt when those change.
    OptionRow(const Counterparty &option, int index, CounterpartyOptions *list)
        : QWidget(nullptr)
        , m_list(list)
        , m_index(index)
        , m_name(oneLine(option.name))
        , m_detail(oneLine(CounterpartyField::optionDetail(option)))
    {
        setObjectName(QStringLiteral("cp-option-") + QString::number(option.id));
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        // A zero or negative debt gets no text, so the name may then use the row's whole width.
        if (option.debt && option.debt->isPositive()) {
            m_debt = orv::tr("c.fields.debt", {{QStringLiteral("amount"), Fmt::amount(*option.debt)}});
            setProperty("debt", m_debt);
        }
        // Two lines need 54: the name at 8 to 28, the detail at 28 to 46, and 8 below. A row
        // without detail centres its name in 40.
        setFixedHeight(m_detail.isEmpty() ? 40 : 54);
        setAccessibleName(m_name);
    }

    // Set from outside by the list; a change on a row already drawn needs an update() to become
    // visible.
    bool highlighted = false;
    const QString &debtText() const { return m_debt; }

protected:
    void enterEvent(QEnterEvent *) override
    {
        if (m_list->onHover)
            m_list->onHover(m_index);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_list->onPick) {
            // A copy keeps the callback alive while it runs, even if the handler replaces it or
            // destroys the list.
            const auto pick = m_list->onPick;
            pick(m_index);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (highlighted)
            p.fillRect(rect(), Pal::accentSoft());
        const qreal right = width() - 14;
        qreal textRight = right;
        if (!m_debt.isEmpty()) {
            const QFont f = Tx::tnum(Tx::caption().withWeight(600)).font();
            // The debt gets at most half of the space between the margins. In a row 400 wide,
            // right is 386 and the limit 186; a debt 100 wide moves textRight to 386 - 100 - 12 =
            // 274, leaving 260 for the name.
            const qreal w = std::min(QFontMetricsF(f).horizontalAdvance(m_debt), (right - 14) / 2);
            paintRuns(p, QRectF(right - w, 0, w, height()), {{m_debt, f, Pal::negativeText()}},
                      Qt::AlignRight | Qt::AlignVCenter, Overflow::Elide);
            textRight = right - w - 12;
        }
        const QFont nameFont = Tx::bodyStrong().withSize(13.5).font();
        const qreal w = std::max(0.0, textRight - 14);
        if (m_detail.isEmpty()) {
            paintRuns(p, QRectF(14, 0, w, height()), {{m_name, nameFont, Pal::ink()}},
                      Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
            return;
        }
        paintRuns(p, QRectF(14, 8, w, 20), {{m_name, nameFont, Pal::ink()}}, Qt::AlignLeft | Qt::AlignVCenter,
                  Overflow::Elide);
        paintRuns(p, QRectF(14, 28, w, 18), {{m_detail, Tx::caption().font(), Pal::muted()}},
                  Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    }

private:
    CounterpartyOptions *m_list;
    int m_index;
    QString m_name;
    QString m_detail;
    QString m_debt;
};

// The chip's text: the name in semi-bold, two spaces and the phone in small muted text, cut as one line.
class ChipLabel final : public QWidget
{
public:
    explicit ChipLabel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("counterparty-name"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void set(const QString &name, const QString &phone)
    {
        m_name = oneLine(name);
        m_phone = oneLine(phone);
        // The accessible name doubles as storage for the whole text, which text() reads back, so
        // it is not cut even when the painted text is elided.
        setAccessibleName(m_phone.isEmpty() ? m_name : m_name + QStringLiteral("  ") + m_phone);
        update();
    }
    QString text() const { return accessibleName(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        std::vector<TextRun> runs = {{m_name, Tx::bodyStrong().withSize(13.5).font(), Pal::ink()}};
        if (!m_phone.isEmpty())
            runs.push_back({QStringLiteral("  ") + m_phone, Tx::tnum(Tx::caption()).font(), Pal::muted()});
        paintRuns(p, QRectF(rect()), runs, Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    }

private:
    QString m_name;
    QString m_phone;
};

// Paints the chip's frame and person icon beneath the label and clear button that the field lays
// out on top. The icon ends at 32, and the field's left margin of 42 keeps the label clear of it.
class ChipFrame final : public QWidget
{
public:
    explicit ChipFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("counterparty-chip"));
        setFixedHeight(kFieldHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kChipBorder, 1));
        p.setBrush(Pal::accentSoft());
        // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the straight
        // edges sharp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
        paintGlyph(p, Glyph::Person, QRectF(12, (height() - 20) / 2.0, 20, 20), Pal::accent());
    }
};

// The counterparties of `kind` matching the trimmed text.
QCoro::Task<std::vector<Counterparty>> findCounterparties(CounterpartySearch search, CounterpartyType kind,
                                                          QString text)
{
    // "Other" names no one who could be searched for.
    if (kind == CounterpartyType::Other || !search)
        co_return std::vector<Counterparty>{};
    // The task is made before the wait because a braced list inside an awaited expression trips
    // GCC, as in saveAsking().
    auto task = search({kind}, text.trimmed());
    co_return co_await std::move(task);
}

} // namespace

// The window flags and the no-focus policies below serve one purpose: the search box keeps the
// keyboard focus while the list is open, so typing goes on and its FocusOut handler does not close
// the list.
CounterpartyOptions::CounterpartyOptions(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("counterparty-options"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Pal::white());
    pal.setColor(QPalette::Base, Pal::white());
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_column->setContentsMargins(0, Space::kXs, 0, Space::kXs);
    m_column->setSpacing(0);
    m_scroll->setWidget(m_content);
    m_content->setFocusPolicy(Qt::NoFocus);
    m_scroll->setPalette(pal);
    m_scroll->viewport()->setPalette(pal);
    m_content->setPalette(pal);
}

void CounterpartyOptions::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Pal::white());
    p.setPen(Pal::line());
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QString CounterpartyOptions::emptyText() const
{
    return orv::tr("search.empty");
}

// An index out of range gives null, which setHighlighted() relies on to skip scrolling.
QWidget *CounterpartyOptions::row(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? m_rows[index] : nullptr;
}

// Rebuilds the whole content: rows when there are options, else a progress line while loading,
// else the "nothing found" text. Options win over loading, so earlier results stay readable while
// the next search runs.
void CounterpartyOptions::showOptions(const std::vector<Counterparty> &options, bool loading, int highlighted)
{
    for (QWidget *w : m_rows) {
        w->hide();
        // Deferred deletion lets a row's own event handler finish if it led here. The old rows are
        // hidden first, and a layout gives hidden widgets no room, so they do not push the new
        // ones down.
        w->deleteLater();
    }
    m_rows.clear();
    if (m_status) {
        m_status->hide();
        m_status->deleteLater();
        m_status = nullptr;
    }
    if (options.empty()) {
        if (loading) {
            auto *line = new ProgressLine;
            line->setObjectName(QStringLiteral("counterparty-loading"));
            m_status = line;
        } else {
            auto *empty = new QWidget;
            empty->setObjectName(QStringLiteral("counterparty-empty"));
            empty->setFixedHeight(44);
            auto *row = new QHBoxLayout(empty);
            row->setContentsMargins(14, 0, 14, 0);
            auto *text = new QLabel(emptyText(), empty);
            text->setTextFormat(Qt::PlainText);
            Tx::bodyMuted().withSize(13.5).applyTo(text);
            row->addWidget(text);
            m_status = empty;
        }
        m_column->addWidget(m_status);
    } else {
        for (int i = 0; i < int(options.size()); ++i) {
            auto *r = new OptionRow(options[i], i, this);
            r->highlighted = i == highlighted;
            m_column->addWidget(r);
            m_rows.push_back(r);
        }
    }
    int height = 8;
    if (m_status)
        height += std::max(m_status->sizeHint().height(), m_status->minimumHeight());
    for (QWidget *r : m_rows)
        height += r->height();
    // The 2 is the outer layout's 1 px margin above and below. Three rows of 54 give 8 + 162 + 2 =
    // 172; beyond kMaxHeight the list scrolls instead of growing.
    setFixedHeight(std::min(kMaxHeight, height + 2));
}

// Repaints just the rows whose state changes, then scrolls the new row into view. An index without
// a row clears the highlight and leaves the scroll position as it is.
void CounterpartyOptions::setHighlighted(int index, bool scrollDown)
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        auto *r = static_cast<OptionRow *>(m_rows[i]);
        if (r->highlighted != (i == index)) {
            r->highlighted = i == index;
            r->update();
        }
    }
    QWidget *r = row(index);
    if (!r)
        return;
    // Moving down keeps the row at the bottom edge, moving up at the top edge.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Brings the content to its layout's size before the row's position is read, as the rows may
    // have been added a moment ago.
    m_content->adjustSize();
    const int top = r->y();
    const int bottom = top + r->height();
    const int view = m_scroll->viewport()->height();
    // Moving down to a row at 216 to 270 in a view 200 high sets the bar to 70, so the row ends at
    // the lower edge. The last branch serves the wrap from one end to the other: going down from
    // the last row to the first gives bottom - view, which is negative for a row near the top, and
    // the scroll bar limits it to its minimum.
    if (scrollDown && bottom > bar->value() + view)
        bar->setValue(bottom - view);
    else if (!scrollDown && top < bar->value())
        bar->setValue(top);
    else if (top < bar->value() || bottom > bar->value() + view)
        bar->setValue(scrollDown ? bottom - view : top);
}

CounterpartyField::CounterpartyField(CounterpartyType kind, CounterpartySearch search, CounterpartyFieldArgs args,
                                     QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_search(std::move(search))
    , m_args(std::move(args))
    , m_value(m_args.value)
    , m_debounce(new QTimer(this))
    , m_field(new QLineEdit(this))
    , m_chip(new ChipFrame(this))
    , m_list(new CounterpartyOptions(this))
{
    setObjectName(QStringLiteral("counterparty"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = lay::column(this, 0);
    // Both faces share one column, and refreshFace() shows one of them at a time, so the field
    // keeps its place in the form when they swap.
    column->addWidget(m_field);
    column->addWidget(m_chip);

    m_field->setObjectName(QStringLiteral("counterparty-field"));
    m_field->setFixedHeight(kFieldHeight);
    decorateField(m_field,
                  {.hint = orv::tr("form.counterparty.hint"), .error = m_args.error, .prefix = Glyph::Search});
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &CounterpartyField::textChanged);

    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(42, 0, 6, 0);
    chipRow->setSpacing(Space::kS);
    m_chipLabel = new ChipLabel(m_chip);
    chipRow->addWidget(m_chipLabel, 1);
    m_clear = new IconBtn(Glyph::Close, orv::tr("c.fields.change"),
                          {.size = 18, .key = QStringLiteral("counterparty-clear"), .onPressed = [this] { clearChoice(); }},
                          m_chip);
    chipRow->addWidget(m_clear);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounce);
    // The text is read when the timer fires, not when it starts, so the search uses what the box
    // holds after the last key press.
    connect(m_debounce, &QTimer::timeout, this, [this] { spawn(runSearch(m_field->text()), "counterparty search"); });

    m_list->onPick = [this](int index) { pick(index); };
    m_list->onHover = [this](int index) {
        // The field's highlight must follow the mouse too, or the arrow keys and Enter would go on
        // from the row highlighted before.
        m_highlighted = index;
        m_list->setHighlighted(index, true);
    };
    m_list->hide();
    refreshFace();
}

CounterpartyField::~CounterpartyField()
{
    m_debounce->stop();
    // The ancestors can outlive the field, so its filter is taken off them; the QPointer is null
    // for one that has already been destroyed.
    for (const QPointer<QWidget> &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
}

// The returned function holds a reference to the API object, which must therefore outlive every
// field using the function.
CounterpartySearch CounterpartyField::searchWith(OrvMoneyApi &api)
{
    return [&api](std::vector<CounterpartyType> kinds, QString text) {
        return api.counterparties(std::move(kinds), std::move(text), 20);
    };
}

// Parts that are empty leave no stray separator. With neither phone nor note the result is empty,
// and OptionRow then uses its one-line form.
QString CounterpartyField::optionDetail(const Counterparty &option)
{
    QStringList parts;
    if (!option.phone.isEmpty())
        parts << option.phone;
    const QString note = option.note();
    if (!note.isEmpty())
        parts << note;
    return parts.join(QStringLiteral(" \u00B7 "));
}

void CounterpartyField::setDebounce(std::chrono::milliseconds delay)
{
    m_debounce->setInterval(delay);
}

void CounterpartyField::setKind(CounterpartyType kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Text and results belong to the old kind, so they go. A chosen value is not touched by
    // reset().
    reset();
}

void CounterpartyField::setValue(const std::optional<Counterparty> &value)
{
    // The search is cleared when a value comes into an empty field. A form that passes back the
    // value pick() has just set causes no second reset, and one that passes "no value" again while
    // the user types leaves the typed text alone.
    const bool arrived = value && !m_value;
    m_value = value;
    if (arrived)
        reset();
    refreshFace();
}

void CounterpartyField::setError(bool error)
{
    m_args.error = error;
    setFieldError(m_field, error);
}

bool CounterpartyField::isListShown() const
{
    return m_list->isVisible();
}

// Must follow each change of m_value, because the visible face and the chip's text are not derived
// from it anywhere else.
void CounterpartyField::refreshFace()
{
    const bool chosen = m_value.has_value();
    m_field->setVisible(!chosen);
    m_chip->setVisible(chosen);
    if (chosen)
        static_cast<ChipLabel *>(m_chipLabel)->set(m_value->name, m_value->phone);
}

void CounterpartyField::textChanged(const QString &text)
{
    m_debounce->stop();
    // Spaces at the ends do not count: " a " has one character and closes the list, while "ab"
    // searches. Where searchesShortText() is true, even an empty box goes on to search.
    if (text.trimmed().size() < 2 && !searchesShortText()) {
        m_loads.drop();
        m_options.clear();
        m_loading = false;
        hideList();
        return;
    }
    searchLater();
}

void CounterpartyField::searchLater()
{
    // Starting a running timer begins its interval again, so a search waits for a pause in typing.
    m_debounce->start();
}

// The text is taken by value since the coroutine can still be waiting after the caller's string is
// gone.
QCoro::Task<> CounterpartyField::runSearch(QString text)
{
    // A choice may have been made or the field hidden since the timer started; results would then
    // have no search box to belong to.
    if (m_value || !isVisible()) {
        m_loads.drop();
        co_return;
    }
    m_loading = true;
    // The list opens just for a focused box. The search itself runs regardless, and its results
    // are kept in m_options.
    if (m_field->hasFocus())
        showList();
    redrawList();
    auto task = m_loads.run(
        [search = m_search, kind = m_kind, text] { return findCounterparties(search, kind, text); },
        [this](std::vector<Counterparty> found) {
            m_loading = false;
            m_options = std::move(found);
            // The first result is highlighted, so Enter picks it without an arrow key.
            m_highlighted = 0;
            redrawList();
        },
        [this](const std::exception_ptr &) {
            // A failure ends the loading state and leaves the options as they were before the
            // search.
            m_loading = false;
            redrawList();
        });
    co_await std::move(task);
}

// Returns the search side to its initial state: timer, load, list, text and options. m_value is
// left to the callers, and so is the call to refreshFace().
void CounterpartyField::reset()
{
    m_debounce->stop();
    m_loads.drop();
    hideList();
    {
        // Without the blocker, clear() would call textChanged(), which starts a new search where
        // searchesShortText() is true.
        const QSignalBlocker block(m_field);
        m_field->clear();
    }
    m_options.clear();
    m_loading = false;
    m_highlighted = 0;
}

void CounterpartyField::pick(int index)
{
    // Guards against an index from a row that outlived its options, since reset() clears m_options
    // without rebuilding the rows.
    if (index < 0 || index >= int(m_options.size()))
        return;
    // This has to be a copy: reset() clears m_options, and a reference into it would dangle.
    const Counterparty chosen = m_options[index];
    reset();
    // The field shows the choice itself: a form that only keeps the value (and never sets it back)
    // would otherwise show an empty search box over a choice it saves.
    m_value = chosen;
    refreshFace();
    if (m_args.onChanged) {
        // The handler runs last, with the field already showing the choice, so it may call
        // setValue() on the field. The copy keeps the function alive should the handler replace or
        // destroy its owner.
        const auto changed = m_args.onChanged;
        changed(chosen);
    }
}

void CounterpartyField::clearChoice()
{
    m_value.reset();
    refreshFace();
    if (m_args.onChanged) {
        const auto changed = m_args.onChanged;
        changed(std::nullopt);
    }
    // After the form has passed the new value back, the search field takes the focus.
    QTimer::singleShot(0, this, [this] {
        // Checked again when the timer fires, because the form may have put a value back or hidden
        // the field in the meantime.
        if (!m_value && isVisible())
            m_field->setFocus(Qt::OtherFocusReason);
    });
}

void CounterpartyField::showList()
{
    // Placed before it is shown, so that it does not appear for a moment at its former position.
    placeList();
    m_list->show();
    m_list->raise();
}

void CounterpartyField::hideList()
{
    m_list->hide();
}

void CounterpartyField::redrawList()
{
    m_list->showOptions(m_options, m_loading, m_highlighted);
    if (m_list->isVisible())
        placeList();
}

void CounterpartyField::placeList()
{
    const int width = m_field->width() > 0 && m_field->testAttribute(Qt::WA_WState_Created) ? m_field->width()
                                                                                               : kUnlaidWidth;
    m_list->setFixedWidth(width);
    // The list is a top-level window and is moved in screen coordinates, hence the mapping from
    // the search box.
    m_list->move(m_field->mapToGlobal(QPoint(0, kListOffset)));
}

void CounterpartyField::moveHighlight(int step)
{
    const int n = int(m_options.size());
    if (n == 0)
        return;
    // Adding n before the second remainder handles the negative one that C++ gives. With five
    // options, going up from 0 gives -1, then 4; going down from 4 gives 5, then 0.
    m_highlighted = ((m_highlighted + step) % n + n) % n;
    m_list->setHighlighted(m_highlighted, step > 0);
}

// Moving an ancestor sends the field no event of its own, yet shifts it on the screen, so the open
// list would stay behind. The filter goes on the parents up to and including the window.
void CounterpartyField::watchAncestors()
{
    for (const QPointer<QWidget> &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.emplace_back(w);
        if (w->isWindow())
            break;
    }
}

void CounterpartyField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated on each show, since the field may have been given another parent while hidden; the
    // old filters are removed first.
    watchAncestors();
    if (m_args.autofocus && !m_autofocused && !m_value) {
        // Set before the focus is given, so showing the field again later does not pull the focus
        // back to it.
        m_autofocused = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_value && isVisible())
                m_field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void CounterpartyField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The list is a separate window, so hiding the field would not hide it by itself.
    hideList();
}

// Serves two kinds of objects: the search box, whose keys drive the list, and the watched
// ancestors. Returning true keeps the event from the search box; the ancestors' events are passed
// on.
bool CounterpartyField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // With the list closed or without options, keys keep their usual meaning in the search
            // box and the dialog.
            if (!m_list->isVisible() || m_options.empty())
                break;
            switch (key->key()) {
            case Qt::Key_Down:
                moveHighlight(1);
                return true;
            case Qt::Key_Up:
                moveHighlight(-1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // A held key does not pick, so an Enter still down from an earlier action cannot
                // choose a counterparty. The same test keeps a held Escape from closing the list.
                if (!key->isAutoRepeat()) {
                    pick(std::clamp(m_highlighted, 0, int(m_options.size()) - 1));
                    return true;
                }
                break;
            case Qt::Key_Escape:
                if (!key->isAutoRepeat()) {
                    hideList();
                    return true;
                }
                break;
            default:
                break;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // Escape and Enter belong to the open list, not to the dialog around the field.
            auto *key = static_cast<QKeyEvent *>(event);
            if (m_list->isVisible() && !m_options.empty() &&
                (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead
                // of triggering a shortcut, and the case above then handles it.
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // Where short text is searched, a click into the empty box offers options before
            // anything is typed, after the same delay as typing.
            if (searchesShortText() && m_field->text().isEmpty() && !m_value)
                searchLater();
            break;
        case QEvent::FocusOut:
            // A click in the list never takes the focus (it cannot); any other loss of focus hides it.
            QTimer::singleShot(0, this, [self = QPointer(this)] {
                // Checked after the event has been handled, once the focus has settled. The list
                // stays open while the mouse is over it, so a click on a row can still complete.
                if (self && !self->m_field->hasFocus() && !self->m_list->underMouse())
                    self->hideList();
            });
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (m_list->isVisible())
                placeList();
            break;
        default:
            break;
        }
        return false;
    }
    // From here on the event comes from a watched ancestor.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (m_list->isVisible())
            placeList();
    } else if (event->type() == QEvent::Hide && m_list->isVisible()) {
        hideList();
    }
    return false;
}

} // namespace orv
