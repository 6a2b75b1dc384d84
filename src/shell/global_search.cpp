/*
 * Runs a search field whose hits appear in a floating list under it. Typing restarts a debounce
 * timer; when it fires, the trimmed text goes to the search function, and the answer comes back
 * through showHits, which groups the hits and has SearchPopup rebuild its rows. Keyboard focus
 * stays in the field while the list is open: the field's event filter turns keys into moves of the
 * highlight, and each SearchRow reports hovers and clicks to GlobalSearch by its index. That index
 * counts into m_ordered, so rows must be drawn in exactly that order. The popup is a child of the
 * window, not of the field, so GlobalSearch has to place, move and delete it itself.
 */
#include "shell/global_search.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "shell/shell_glyphs.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/money_text.h"
#include "widgets/spinner.h"
#include "widgets/text_line.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

constexpr int kRowHeight = 52;

ShellGlyph kindIcon(const QString &kind)
{
    if (kind == u"money")
        return ShellGlyph::SwapVert;
    if (kind == u"customer")
        return ShellGlyph::People;
    if (kind == u"supplier")
        return ShellGlyph::Truck;
    if (kind == u"order")
        return ShellGlyph::ReceiptLong;
    // A type not named above still gets an icon, so a new kind of hit does not break the list.
    return ShellGlyph::Badge;
}

// One hit: icon, title and subtitle, the amount at the right. Never takes the focus.
class SearchRow final : public QWidget
{
public:
    SearchRow(GlobalSearch *search, int index, const SearchHit &hit, QWidget *parent)
        : QWidget(parent)
        , m_search(search)
        , m_index(index)
    {
        setObjectName(QStringLiteral("global-search-hit-") + QString::number(index));
        // A row that took the focus on a click would take it from the field, and the field's
        // FocusOut hides the list before the release could choose the hit.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(kRowHeight);
        setMouseTracking(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Space::kL, Space::kS, Space::kL, Space::kS);
        row->setSpacing(Space::kL);
        row->addWidget(new ShellGlyphView(kindIcon(hit.type), Pal::muted(), 20), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = new TextLine(hit.title, Tx::bodyStrong());
        auto *subtitle = new TextLine(hit.subtitle, Tx::caption().withColor(Pal::muted()));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (hit.amount) {
            Money amount = *hit.amount;
            MoneyTextArgs args;
            // Only a hit with a direction shows a sign and colour. An outflow of 50 is shown as
            // -50, an inflow as a signed 50, and a hit without direction as a plain 50.
            if (hit.direction) {
                if (*hit.direction == Direction::Outflow)
                    amount = -amount;
                args.isSigned = true;
                args.colorize = true;
            }
            auto *money = new MoneyText(amount, args);
            money->setObjectName(QStringLiteral("global-search-amount"));
            row->addWidget(money, 0, Qt::AlignVCenter);
        }
        // The texts, the icon and the amount were built with their own focus policies, so this
        // runs last, once they are all children of the row.
        for (QWidget *child : findChildren<QWidget *>())
            child->setFocusPolicy(Qt::NoFocus);
    }

    void setHighlighted(bool on)
    {
        if (on == m_highlighted)
            return;
        m_highlighted = on;
        update();
    }
    bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_highlighted)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::accentSoft());
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), Radius::kControl, Radius::kControl);
    }
    void enterEvent(QEnterEvent *) override { m_search->setHighlighted(m_index, false); }
    // The arrow keys can move the highlight away from a row under a resting mouse. No new enter
    // event comes then, so the next movement takes the highlight back; mouse tracking delivers it
    // without a pressed button.
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (!m_highlighted)
            m_search->setHighlighted(m_index, false);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release goes to the row that was pressed, even when the mouse has left it. Dragging
        // off the row before letting go therefore opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_search->choose(m_index);
    }

private:
    // Not owned. The destructor of GlobalSearch deletes the popup and its rows, so this pointer
    // does not outlive its target.
    GlobalSearch *m_search;
    // Position in GlobalSearch::m_ordered at the time the row was built; group headings are not
    // counted.
    int m_index;
    bool m_highlighted = false;
};

} // namespace

// ---- the field ----

GlobalSearch::GlobalSearch(SearchFn search, OpenFn onOpen, int width, QWidget *parent)
    : QWidget(parent)
    , m_search(std::move(search))
    , m_onOpen(std::move(onOpen))
    , m_field(new QLineEdit(this))
    , m_debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("global-search-box"));
    m_field->setObjectName(QStringLiteral("global-search"));
    // The namespace is spelled out because a plain tr inside a QObject class would find
    // QObject::tr.
    m_field->setPlaceholderText(orv::tr("top.search"));
    m_field->setClearButtonEnabled(true);
    m_field->addAction(glyphIcon(Glyph::Search, Pal::muted()), QLineEdit::LeadingPosition);
    m_field->setFixedHeight(kHeight);
    auto *layout = lay::row(this);
    layout->addWidget(m_field);
    setFieldWidth(width);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounce);
    connect(m_debounce, &QTimer::timeout, this, &GlobalSearch::fire);
    connect(m_field, &QLineEdit::textChanged, this, &GlobalSearch::textChanged);
    // Enter while the list is hidden (after Escape) still opens the highlighted hit.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_ordered.empty())
            choose(m_highlighted);
    });
    // Keys have to be seen before the line edit handles them, and the filter also tells when the
    // field loses focus or is hidden.
    m_field->installEventFilter(this);
}

// The lambda keeps a reference to the api, which must therefore outlive this object and any search
// still using the function.
GlobalSearch::GlobalSearch(OrvApi &api, OpenFn onOpen, int width, QWidget *parent)
    : GlobalSearch([&api](QString text) { return api.search(std::move(text)); }, std::move(onOpen), width,
                   parent)
{}

GlobalSearch::~GlobalSearch()
{
    m_debounce->stop();
    // The window owns the popup as its child and would keep it after the field is gone, with rows
    // pointing to a dead GlobalSearch. If the window deleted it first, the pointer is null and
    // this does nothing.
    delete m_popup.data();
}

// Brings hits of one type together, with the types in order of first appearance and the hits of a
// type in the order received: money, order, money becomes money, money, order. SearchPopup::render
// starts a heading at each change of type, so ungrouped hits would repeat headings.
std::vector<SearchHit> GlobalSearch::groupHits(const std::vector<SearchHit> &hits)
{
    std::vector<QString> kinds;
    for (const SearchHit &hit : hits)
        if (std::find(kinds.begin(), kinds.end(), hit.type) == kinds.end())
            kinds.push_back(hit.type);
    std::vector<SearchHit> out;
    out.reserve(hits.size());
    for (const QString &kind : kinds)
        for (const SearchHit &hit : hits)
            if (hit.type == kind)
                out.push_back(hit);
    return out;
}

void GlobalSearch::setFieldWidth(int width)
{
    setFixedWidth(width);
}

void GlobalSearch::setDebounce(std::chrono::milliseconds wait)
{
    m_debounce->setInterval(wait);
}

void GlobalSearch::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first key typed replaces it.
    m_field->selectAll();
}

bool GlobalSearch::isListShown() const
{
    return m_popup && m_popup->isVisible();
}

void GlobalSearch::textChanged(const QString &text)
{
    m_debounce->stop();
    // Fewer than two characters after trimming is no search: "a" and " a " empty the hits and
    // close the list, "ab" starts the wait. Clearing the field in choose comes through here too.
    if (text.trimmed().size() <= 1) {
        m_loads.drop();
        m_hits.clear();
        m_ordered.clear();
        m_loading = false;
        hideList();
        return;
    }
    m_debounce->start();
}

void GlobalSearch::fire()
{
    // A hidden box still sends its search but shows no progress. The previous hits are left in
    // m_ordered, so they stay listed until the answer comes; the spinner appears only when there
    // are none.
    if (isVisible()) {
        m_loading = true;
        if (m_field->hasFocus())
            showList();
        else
            redraw();
    }
    // The load has its own copies of the search function and the text, so typing on does not
    // change what is being asked.
    spawn(m_loads.run([search = m_search, text = m_field->text().trimmed()] { return search(text); },
                      [this](const SearchResult &result) { showHits(result.hits()); },
                      // A failure, including a server without the operation, is an answer without hits.
                      [this](const std::exception_ptr &) { showHits({}); }),
          "global search");
}

void GlobalSearch::showHits(std::vector<SearchHit> hits)
{
    if (!isVisible())
        return;
    m_hits = std::move(hits);
    m_ordered = groupHits(m_hits);
    // The old index belonged to the old hits; a new answer starts at its first row.
    m_highlighted = 0;
    m_loading = false;
    redraw();
}

void GlobalSearch::choose(int index)
{
    if (m_ordered.empty())
        return;
    // A copy, not a reference: clearing the field below runs textChanged at once, which empties
    // m_ordered. An index past the end takes the last hit.
    const SearchHit hit = m_ordered.at(std::clamp<std::size_t>(index, 0, m_ordered.size() - 1));
    m_debounce->stop();
    m_loads.drop();
    // Read before the clear, since the open callback receives the text that led to the hit.
    const QString text = m_field->text().trimmed();
    m_field->clear();
    hideList();
    m_field->clearFocus();
    if (m_onOpen)
        m_onOpen(hit, text);
}

void GlobalSearch::setHighlighted(int index, bool scrollDown)
{
    if (m_ordered.empty())
        return;
    m_highlighted = std::clamp(index, 0, int(m_ordered.size()) - 1);
    if (m_popup) {
        m_popup->highlight(m_highlighted);
        m_popup->reveal(m_highlighted, scrollDown);
    }
}

bool GlobalSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Keys are taken only while the list is visible. Those handleKey declines go on to the
            // line edit as normal typing.
            if (isListShown() && handleKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::FocusOut:
            // The text and the hits stay; the list comes back with the next search.
            hideList();
            break;
        case QEvent::Hide:
            hideList();
            break;
        default:
            break;
        }
        return false;
    }
    // These events come from this widget and its ancestors, which showList put under the filter.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (isListShown())
            placeList();
    }
    return false;
}

bool GlobalSearch::handleKey(QKeyEvent *event)
{
    const bool repeat = event->isAutoRepeat();
    const int count = int(m_ordered.size());
    switch (event->key()) {
    case Qt::Key_Escape:
        if (repeat)
            return false;
        hideList();
        return true;
    case Qt::Key_Down:
        if (count == 0)
            return false;
        // Wraps at the end: with 5 hits, index 4 goes to 0.
        setHighlighted((m_highlighted + 1) % count, true);
        return true;
    case Qt::Key_Up:
        if (count == 0)
            return false;
        // The count is added because % keeps the sign in C++: with 5 hits, index 0 gives (0 - 1 +
        // 5) % 5 = 4, where -1 % 5 would stay -1.
        setHighlighted((m_highlighted - 1 + count) % count, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (repeat || count == 0)
            return false;
        choose(m_highlighted);
        return true;
    default:
        return false;
    }
}

void GlobalSearch::showList()
{
    QWidget *win = window();
    // The field may have been moved to another window since the last search. The pointer turns
    // null with the delete, so the next test builds a popup in the new window.
    if (m_popup && m_popup->parentWidget() != win)
        delete m_popup.data();
    if (!m_popup) {
        m_popup = new SearchPopup(this, win);
        // Follow the field wherever its ancestors move it.
        for (QWidget *w = this; w; w = w->parentWidget())
            w->installEventFilter(this);
    }
    // Rows are built before the popup is shown, so no outdated list flashes up. On a hidden popup
    // redraw skips the placing, hence the separate placeList once it is visible.
    redraw();
    m_popup->show();
    m_popup->raise();
    placeList();
}

void GlobalSearch::hideList()
{
    if (m_popup)
        m_popup->hide();
}

void GlobalSearch::placeList()
{
    if (!m_popup)
        return;
    QWidget *win = m_popup->parentWidget();
    // The popup is positioned in window coordinates, so the field's position is mapped there
    // first.
    QPoint at = m_field->mapTo(win, QPoint(0, kListOffset));
    // Leaves 8 pixels free on both sides: in a window 300 wide the list gets at most 284, and at
    // that width its x is clamped to 8.
    const int width = std::min(kListWidth, win->width() - 16);
    at.setX(std::clamp(at.x(), 8, std::max(8, win->width() - width - 8)));
    const int wanted = m_popup->contentHeight();
    // Near the bottom edge the list keeps at least 80 pixels, enough for a whole row, even if it
    // then runs past the window: height 600 and y 560 leave 32, so 80 is used.
    const int room = std::max(80, win->height() - at.y() - 8);
    m_popup->setGeometry(at.x(), at.y(), width, std::min({wanted, kListMaxHeight, room}));
}

void GlobalSearch::redraw()
{
    if (!m_popup)
        return;
    m_popup->render(m_ordered, m_highlighted, m_loading);
    if (m_popup->isVisible())
        placeList();
}

// ---- the floating list ----

SearchPopup::SearchPopup(GlobalSearch *search, QWidget *parent)
    : QFrame(parent)
    , m_search(search)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("global-search-results"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector is the object name set above, so the border and background do not spread to the
    // child widgets; the two must be changed together.
    setStyleSheet(QStringLiteral(
                      "#global-search-results { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(Pal::white().name(), Pal::line().name())
                      .arg(Radius::kCard));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(Pal::menuShadow());
    setGraphicsEffect(shadow);

    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    // One pixel on each side keeps the scroll area off the border; contentHeight adds the same 2
    // pixels to the height.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_scroll);
    hide();
}

// Builds a whole new body on every call instead of updating rows, so row pointers from before a
// call must not be used after it.
void SearchPopup::render(const std::vector<SearchHit> &ordered, int highlighted, bool loading)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("global-search-body"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, Space::kS, 0, Space::kS);
    column->setSpacing(0);
    // The pointers belong to the body about to be replaced. Without hits nothing refills the
    // vector, and row() then returns null.
    m_rows.clear();
    if (ordered.empty()) {
        if (loading) {
            auto *ring = new Spinner(20);
            ring->setObjectName(QStringLiteral("global-search-loading"));
            column->addWidget(ring, 0, Qt::AlignHCenter);
            column->setContentsMargins(0, Space::kXl, 0, Space::kXl);
        } else {
            auto *empty = new TextLine(orv::tr("search.empty"), Tx::body().withColor(Pal::muted()));
            empty->setObjectName(QStringLiteral("global-search-empty"));
            empty->setAlignment(Qt::AlignCenter);
            column->addWidget(empty);
            column->setContentsMargins(Space::kXl, Space::kXl, Space::kXl, Space::kXl);
        }
    } else {
        QString group;
        for (int i = 0; i < int(ordered.size()); ++i) {
            const SearchHit &hit = ordered[std::size_t(i)];
            if (i == 0 || hit.type != group) {
                group = hit.type;
                const std::string key = "search.group." + group.toStdString();
                auto *head = new TextLine(orv::tr(key).toUpper(), Tx::columnHead().withColor(Pal::muted()));
                head->setObjectName(QStringLiteral("global-search-group"));
                column->addWidget(padded(head, QMargins(Space::kL + 4, Space::kM, Space::kL, Space::kXs)));
            }
            auto *row = new SearchRow(m_search, i, hit, body);
            row->setHighlighted(i == highlighted);
            m_rows.push_back(row);
            column->addWidget(row);
        }
    }
    body->setFocusPolicy(Qt::NoFocus);
    // The old rows may be in the middle of their own event (a hover): they go on a later turn.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // The old body was taken out first because QScrollArea::setWidget deletes the widget it still
    // holds at once.
    m_body = body;
    m_scroll->setWidget(body);
}

void SearchPopup::highlight(int index)
{
    // The cast holds because render puts nothing but SearchRow objects into m_rows.
    for (int i = 0; i < int(m_rows.size()); ++i)
        static_cast<SearchRow *>(m_rows[std::size_t(i)])->setHighlighted(i == index);
}

void SearchPopup::reveal(int index, bool down)
{
    // Scrolling waits for the next turn of the event loop, when fresh rows can have their layout
    // positions. A render in between may delete the row, which the guarded pointer shows as null;
    // an index without a row ends the same way.
    const QPointer<QWidget> target(row(index));
    QTimer::singleShot(0, this, [this, target, down] {
        if (!target)
            return;
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // Rows are direct children of the body, so y() is already in the scroll bar's coordinates.
        // Going down to a row at 520 to 572 in a viewport of 400 sets the bar to 172, which puts
        // the row at the lower edge.
        const int top = target->y();
        const int bottom = top + target->height();
        const int viewport = m_scroll->viewport()->height();
        if (down && bottom > bar->value() + viewport)
            bar->setValue(bottom - viewport);
        else if (!down && top < bar->value())
            bar->setValue(top);
        else if (down && top < bar->value())
            bar->setValue(top); // wrapped to the first row
        else if (!down && bottom > bar->value() + viewport)
            bar->setValue(bottom - viewport); // wrapped to the last row
    });
}

int SearchPopup::contentHeight() const
{
    if (!m_body)
        return 2;
    // The scroll area gives the body at least its minimum size: measure both so no bar shows early.
    return std::max(m_body->sizeHint().height(), m_body->minimumSizeHint().height()) + 2;
}

QWidget *SearchPopup::row(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? m_rows[std::size_t(index)] : nullptr;
}

} // namespace orv
