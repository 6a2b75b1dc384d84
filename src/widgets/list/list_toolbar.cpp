#include "widgets/list/list_toolbar.h"

#include "l10n/tr.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/choice_menu.h"
#include "widgets/export/export_buttons.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/list/data_list_page.h"
#include "widgets/period/period_button.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr int kSearchHeight = 38;
constexpr int kSearchWidth = 250;
constexpr int kSearchWidthCompact = 200;
constexpr int kToolbarPadX = 12;
constexpr int kArrow = 18;
constexpr int kArrowGap = 6;

const QColor kHighlightFill = QColor::fromRgba(0xFFE8F0FE);
const QColor kHighlightBorder = QColor::fromRgba(0xFFC9DAFB);
const QColor kHighlightText = QColor::fromRgba(0xFF1F5FE0);
const QColor kPlainBorder = QColor::fromRgba(0xFFDDE3EC);
const QColor kPlainText = QColor::fromRgba(0xFF16202E);
const QColor kPlainIcon = QColor::fromRgba(0xFF54637A);

TextStyle filterStyle()
{
    return Tx::button().withSize(13);
}

// The widest a filter button grows to show its choice; a longer label is cut with "…".
constexpr int kFilterMaxWidth = 280;
constexpr int kFilterMaxWidthCompact = 220;
constexpr int kFilterLongest = 420;

} // namespace

ToolbarFit toolbarFit(double available, const ToolbarNeeds &needs)
{
    double f = 0;
    for (int w : needs.filterWidths)
        f += w + 52;
    const double a = (needs.title ? 190 : 0) + (needs.period ? 212 : 0) + 132.0 * needs.actions;
    const double e1 = needs.exportButtons ? (needs.csv ? 290 : 196) : 0;
    const double e2 = needs.exportButtons ? (needs.csv ? 138 : 92) : 0;
    ToolbarFit fit;
    fit.compact = available < 258 + a + f + e1;
    fit.oneRow = available >= a + 208 + 0.8 * f + e2;
    return fit;
}

FilterButton::FilterButton(ListFilter filter, std::function<void(const QString &)> onPick, QWidget *parent)
    : KitButton(parent)
    , m_filter(std::move(filter))
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("filter-") + m_filter.key);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(filterStyle().font());
    setAccessibleName(m_filter.label);
    connect(this, &QAbstractButton::clicked, this, &FilterButton::openMenu);
}

void FilterButton::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateGeometry();
    update();
}

void FilterButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

std::vector<FilterChoice> FilterButton::choices() const
{
    return filterChoices(m_filter, m_value);
}

QString FilterButton::shownLabel() const
{
    const auto list = choices();
    return list[selectedChoice(list, m_value)].label;
}

int FilterButton::maxWidth() const
{
    // The reserved width is a floor for the arithmetic of the row, not a cap on the label: a row that
    // runs short wraps onto another line instead of cutting the choice's name.
    return m_compact ? kFilterMaxWidthCompact : kFilterMaxWidth;
}

void FilterButton::setFilter(ListFilter filter)
{
    const QString before = shownLabel();
    m_filter = std::move(filter);
    setAccessibleName(m_filter.label);
    if (shownLabel() != before)
        updateGeometry();
    update();
}

QSize FilterButton::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(shownLabel());
    const int natural = kToolbarPadX + int(std::ceil(text)) + kArrowGap + kArrow + kToolbarPadX - 2;
    // The choice shows whole ("All bank accounts", "All (with cancelled)"): the row wraps rather than
    // cut it; only a label longer than any choice the program writes is cut.
    return {std::min(natural, kFilterLongest), kHeight};
}

ChoiceMenu *FilterButton::menu() const
{
    return m_menu;
}

void FilterButton::openMenu()
{
    if (m_menu) {
        m_menu->close();
        return;
    }
    const auto list = choices();
    const int selected = selectedChoice(list, m_value);
    std::vector<ChoiceItem> items;
    for (int i = 0; i < int(list.size()); ++i)
        items.push_back({.label = list[i].label, .checked = i == selected});
    m_menu = ChoiceMenu::openBelow(this, std::move(items), [self = QPointer(this), list](int index) {
        if (self && self->m_onPick && index >= 0 && index < int(list.size())) {
            const auto pick = self->m_onPick;
            pick(list[index].value);
        }
    });
}

void FilterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isHighlighted();
    QColor fill = on ? kHighlightFill : Pal::white();
    if (!on && (underMouse() || m_menu))
        fill = Pal::hover();
    const QColor border = showsFocusRing() ? Pal::accent() : on ? kHighlightBorder : kPlainBorder;
    p.setPen(QPen(border, showsFocusRing() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
    const qreal arrowX = width() - (kToolbarPadX - 2) - kArrow;
    paintGlyph(p, Glyph::ExpandMore, QRectF(arrowX, (height() - kArrow) / 2.0, kArrow, kArrow),
               on ? kHighlightText : kPlainIcon);
    paintRuns(p, QRectF(kToolbarPadX, 0, std::max(0.0, arrowX - kArrowGap - kToolbarPadX), height()),
              {{shownLabel(), font(), on ? kHighlightText : kPlainText}}, Qt::AlignLeft | Qt::AlignVCenter,
              Overflow::Elide);
}

ListToolbar::ListToolbar(DataListPageBase *page)
    : QWidget(page)
    , m_page(page)
{
    setObjectName(QStringLiteral("list-toolbar"));
    // As tall as its rows need at its width: the filter row wraps, and a fixed height (the height of
    // one row) would cut the wrapped line off.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const DataListOptions &opts = page->options();

    if (!opts.title.isEmpty()) {
        m_titleBlock = new QWidget(this);
        m_titleBlock->setObjectName(QStringLiteral("list-title"));
        auto *col = lay::column(m_titleBlock, 0);
        auto *title = new TextLine(opts.title, Tx::panelTitle(), m_titleBlock);
        title->setTextStyle(Tx::panelTitle().withSize(15));
        col->addWidget(title);
        auto *subtitle = opts.subtitle.isEmpty() ? nullptr : new TextLine(opts.subtitle, Tx::caption(), m_titleBlock);
        if (subtitle)
            col->addWidget(subtitle);
        // The list's title and what it holds read whole: the search box and the filters beside them wrap
        // onto the next row first.
        m_titleBlock->setMinimumWidth(std::max(title->sizeHint().width(), subtitle ? subtitle->sizeHint().width() : 0));
        m_titleBlock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("list-search"));
    m_search->setPlaceholderText(opts.searchHint.isEmpty() ? orv::tr("list.search") : opts.searchHint);
    m_search->setFixedHeight(kSearchHeight);
    m_search->setFixedWidth(kSearchWidth);
    m_search->addAction(glyphIcon(Glyph::Search, Pal::muted()), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(glyphIcon(Glyph::Close, Pal::muted()), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("list-search-clear"));
    m_clear->setToolTip(orv::tr("btn.cancel"));
    m_clear->setVisible(false);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { m_clear->setVisible(!t.isEmpty()); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &t) { m_page->searchTyped(t); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_page->searchNow(m_search->text()); });
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_page->searchNow(QString());
    });

    for (const ListFilter &f : opts.filters) {
        const QString key = f.key;
        m_filters.push_back(new FilterButton(
            f, [this, key](const QString &value) { m_page->setFilter(key, value); }, this));
    }
    for (QWidget *action : opts.actions) {
        action->setParent(this);
        m_actions.push_back(action);
    }
    if (opts.exportReport) {
        const DataListPageBase *p = m_page;
        m_export = new ExportButtons({.report = *opts.exportReport,
                                      .params = [p] { return p->exportParams(); },
                                      .enabled = false},
                                     page->env().exports, this);
    }

    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    m_rows->setSpacing(Space::kM);
    m_top = new QHBoxLayout;
    m_top->setSpacing(0);
    m_rows->addLayout(m_top);
    // The search box, period and filters: a row that wraps onto further lines when short of room, so
    // no control is ever cut or scrolled out of sight.
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("toolbar-strip"));
    m_stripRow = new FlowLayout(m_strip, 8, 8);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    QSizePolicy stripPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stripPolicy.setHeightForWidth(true);
    m_strip->setSizePolicy(stripPolicy);
    // The page shows its state (sync) once its typed part exists.
}

ToolbarNeeds ListToolbar::needs() const
{
    ToolbarNeeds n;
    n.title = m_titleBlock != nullptr;
    n.period = m_period != nullptr;
    for (const FilterButton *f : m_filters)
        n.filterWidths.push_back(f->filter().width);
    n.actions = int(m_actions.size());
    n.exportButtons = m_export != nullptr;
    const auto &csv = m_page->env().exports.csvAllowed;
    n.csv = m_export && csv && csv();
    return n;
}

FilterButton *ListToolbar::filterButton(const QString &key) const
{
    for (FilterButton *f : m_filters) {
        if (f->filter().key == key)
            return f;
    }
    return nullptr;
}

void ListToolbar::setSearchText(const QString &text)
{
    if (m_search->text() != text)
        m_search->setText(text);
}

void ListToolbar::sync()
{
    const ListQuery &q = m_page->query();
    const auto &period = m_page->period();
    bool structure = false;
    if (period && !m_period) {
        m_period = new PeriodButton(*period, m_page->env().todayDate(),
                                    {.onChanged = [this](const Period &p) { m_page->setPeriod(p); }, .offerAll = true},
                                    this);
        structure = true;
    }
    if (m_period && period) {
        m_period->setReference(m_page->env().todayDate());
        m_period->setPeriod(*period);
    }
    for (FilterButton *f : m_filters) {
        const QString key = f->filter().key;
        const auto value = f->filter().param ? q.params.value(key) : q.filters.value(key);
        f->setValue(value.value_or(QString()));
    }
    if (m_export)
        m_export->setActive(m_page->hasPage());
    // A control that arrived after the first layout (the period, set on the first load of a page
    // that was laid out while hidden) needs a new layout even when the fit stays the same.
    if (structure)
        m_laidOut = false;
    if (!m_laidOut)
        refit();
}

void ListToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refit();
}

void ListToolbar::setFilters(const std::vector<ListFilter> &filters)
{
    // Options arrive after the page is drawn: a filter that stays in its place keeps its button, so
    // the row does not rearrange under the user; only new filters are added and gone ones removed.
    bool structure = filters.size() != m_filters.size();
    std::vector<FilterButton *> kept;
    for (int i = 0; i < int(filters.size()); ++i) {
        if (i < int(m_filters.size()) && m_filters[i]->filter().key == filters[i].key) {
            m_filters[i]->setFilter(filters[i]);
            kept.push_back(m_filters[i]);
            continue;
        }
        structure = true;
        const QString key = filters[i].key;
        kept.push_back(new FilterButton(
            filters[i], [this, key](const QString &value) { m_page->setFilter(key, value); }, this));
    }
    for (FilterButton *f : m_filters) {
        if (std::find(kept.begin(), kept.end(), f) == kept.end()) {
            f->hide();
            f->deleteLater();
        }
    }
    m_filters = std::move(kept);
    if (structure) {
        m_laidOut = false;
        refit();
    }
    sync();
}

void ListToolbar::refit()
{
    const ToolbarFit fit = toolbarFit(width() - 32, needs());
    if (m_laidOut && fit == m_fit)
        return;
    m_fit = fit;
    relayout();
}

void ListToolbar::relayout()
{
    m_laidOut = true;
    // Controls change parents below, which takes the keyboard focus from them: whoever was typing in
    // the search box (or sat on a filter) keeps the focus and the caret.
    QWidget *focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    const int caret = m_search->cursorPosition();
    while (QLayoutItem *item = m_top->takeAt(0))
        delete item;
    while (QLayoutItem *item = m_stripRow->takeAt(0))
        delete item;
    m_rows->removeWidget(m_strip);

    m_search->setFixedWidth(m_fit.compact ? kSearchWidthCompact : kSearchWidth);
    for (FilterButton *f : m_filters)
        f->setCompact(m_fit.compact);
    if (m_export)
        m_export->setCompact(m_fit.compact);

    const auto tail = [this] {
        for (QWidget *a : m_actions) {
            m_top->addWidget(a, 0, Qt::AlignVCenter);
            m_top->addSpacing(8);
        }
        if (m_export)
            m_top->addWidget(m_export, 0, Qt::AlignVCenter);
    };
    const auto stripControls = [this](bool withSearch) {
        if (withSearch)
            m_stripRow->addWidget(m_search);
        if (m_period)
            m_stripRow->addWidget(m_period);
        for (FilterButton *f : m_filters)
            m_stripRow->addWidget(f);
    };

    if (m_fit.oneRow) {
        if (m_titleBlock) {
            m_top->addWidget(m_titleBlock, 0, Qt::AlignVCenter);
            m_top->addSpacing(16);
        }
        stripControls(true);
        m_top->addWidget(m_strip, 1);
        m_top->addSpacing(8);
        tail();
    } else {
        if (m_titleBlock) {
            m_top->addWidget(m_titleBlock, 3, Qt::AlignVCenter);
            m_top->addSpacing(16);
        }
        m_top->addWidget(m_search, 0, Qt::AlignVCenter);
        m_top->addStretch(1);
        tail();
        const bool secondRow = m_period || !m_filters.empty();
        if (secondRow) {
            stripControls(false);
            m_rows->addWidget(m_strip);
        }
        m_strip->setVisible(secondRow);
    }
    if (m_fit.oneRow)
        m_strip->show();
    // Moving a control between the rows takes it to another parent, which hides it.
    m_search->show();
    if (m_period)
        m_period->show();
    for (FilterButton *f : m_filters)
        f->show();
    if (focused && isAncestorOf(focused) && !focused->hasFocus()) {
        focused->setFocus(Qt::OtherFocusReason);
        if (focused == m_search)
            m_search->setCursorPosition(caret);
    }
}

} // namespace orv
