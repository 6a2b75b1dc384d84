#include "widgets/list/orv_table.h"

#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/free_text.h"
#include "widgets/layout_kit.h"
#include "widgets/list/two_line.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace orv {

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kTotalsHeight = 40;
constexpr int kScrollBarWidth = 6;
// The naming column grows to its longest text up to this width; longer names are cut with "…".
constexpr int kNameMaxWidth = 360;
// How many rows are measured for the naming column's width (a page is far shorter).
constexpr int kNameMeasureRows = 400;
// Room for the rounding of fractional font sizes between measuring and painting.
constexpr int kNameSlack = 2;

void retireRowWidget(QWidget *w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
}

QColor tableMix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// A text a reader copies sign by sign: a number, a code ("QSM-2611-0042", "AS-2026-00012"), a tax
// number, a phone, a date or a time, an amount with its unit. It holds a digit and no word of free
// text (three lower-case letters in a row); a short unit after a figure ("12 000 soʻm") is allowed.
bool tableCodeText(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression word(QStringLiteral("\\p{Ll}{3,}"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression amount(
        QRegularExpression::anchoredPattern(
            QStringLiteral("[+\\x{2212}-]?\\d[\\d\\s\\x{00A0}\\x{202F}]*(,\\d{1,2})?\\s\\S{1,6}")),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40 || !t.contains(digit))
        return false;
    return !t.contains(word) || amount.match(t).hasMatch();
}

// The width a cell needs so that none of its codes is cut: each code line whole, beside whatever else
// the cell holds (an icon, a mark) at its natural size. Zero when the cell holds no code.
int tableCodeWidth(QWidget *cell)
{
    if (!cell)
        return 0;
    QList<TextLine *> lines = cell->findChildren<TextLine *>();
    if (auto *self = qobject_cast<TextLine *>(cell))
        lines.prepend(self);
    int widestLine = 0;
    int widestCode = 0;
    for (TextLine *line : lines) {
        const int w = line->sizeHint().width();
        widestLine = std::max(widestLine, w);
        if (tableCodeText(line->text()))
            widestCode = std::max(widestCode, w);
    }
    // A name over a code (an order's number under its customer, a phone under a supplier): the code
    // line holds its width as a code on a line of its own does.
    QList<TwoLine *> pairs = cell->findChildren<TwoLine *>();
    if (auto *self = qobject_cast<TwoLine *>(cell))
        pairs.prepend(self);
    for (TwoLine *pair : pairs) {
        const int w = pair->sizeHint().width();
        widestLine = std::max(widestLine, w);
        // The second line's style as TwoLine draws it.
        const std::pair<QString, QFont> parts[] = {{pair->primary(), pair->primaryStyle().font()},
                                                   {pair->secondary(), Tx::caption().withSize(12).font()}};
        for (const auto &[text, font] : parts)
            if (tableCodeText(text))
                widestCode = std::max(widestCode, int(std::ceil(textAdvance(font, text))));
    }
    if (widestCode == 0)
        return 0;
    return widestCode + std::max(0, cell->sizeHint().width() - widestLine);
}

} // namespace

// The header: column titles on the raised colour over a bottom line.
class OrvTableBase::Header final : public QWidget
{
public:
    explicit Header(OrvTableBase *table)
        : QWidget(table)
        , m_table(table)
    {
        setObjectName(QStringLiteral("table-header"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(kHeaderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    int columnAt(int x) const
    {
        const auto spans = OrvTableBase::spans(m_table->m_columns, width());
        for (int i = 0; i < int(spans.size()); ++i) {
            if (x >= spans[i].x && x < spans[i].x + spans[i].width)
                return i;
        }
        return -1;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const int c = columnAt(help->pos().x());
            if (c >= 0 && !m_table->m_columns[c].tooltip.isEmpty())
                QToolTip::showText(help->globalPos(), m_table->m_columns[c].tooltip, this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Pal::raised());
        p.fillRect(QRect(0, height() - 1, width(), 1), Pal::line());
        const TextStyle style = Tx::columnHead();
        const QFont font = style.font();
        const auto spans = OrvTableBase::spans(m_table->m_columns, width());
        const QColor color = style.colorOr(Pal::muted());
        for (int i = 0; i < int(spans.size()); ++i) {
            const ColumnInfo &c = m_table->m_columns[i];
            if (c.title.isEmpty())
                continue;
            const int inner = std::max(0, spans[i].width - 2 * kCellPad);
            const QStringList lines = OrvTableBase::titleLines(c.title, font, inner);
            const Qt::Alignment align = (c.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            const qreal lineH = style.lineHeight > 0 ? style.lineHeight : QFontMetricsF(font).height();
            const qreal top = (height() - 1 - lineH * lines.size()) / 2.0;
            for (int l = 0; l < int(lines.size()); ++l) {
                const QRectF box(spans[i].x + kCellPad, top + l * lineH, inner, lineH);
                paintRuns(p, box, {{lines[l], font, color}}, align, Overflow::Elide);
            }
        }
    }

private:
    OrvTableBase *m_table;
};

// One record's row: zebra background, a bottom line, and when the table is tappable a hover colour
// (fading over 200 ms) and a click.
class OrvTableBase::Row final : public QWidget
{
public:
    Row(OrvTableBase *table, int index, QWidget *parent)
        : QWidget(parent)
        , m_table(table)
        , m_index(index)
        , m_tappable(table->tappable())
        , m_selected(table->rowSelected(index))
    {
        setFocusPolicy(Qt::NoFocus);
        setProperty("selected", m_selected);
        // Rows cover their rectangle: nothing under them is painted.
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (m_tappable) {
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
        }
    }

    int index() const { return m_index; }
    std::vector<QWidget *> cells;

protected:
    bool event(QEvent *e) override
    {
        if (m_tappable && (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave))
            fadeTo(e->type() == QEvent::HoverEnter ? 1.0 : 0.0);
        return QWidget::event(e);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (m_tappable && e->button() == Qt::LeftButton) {
            e->accept();
            return;
        }
        QWidget::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_tappable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            e->accept();
            m_table->tap(m_index);
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }

    void resizeEvent(QResizeEvent *) override { m_table->placeCells(this, cells); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor bg = m_selected ? Pal::accentSoft() : OrvTableBase::zebra(m_index);
        if (m_hover > 0 && !m_selected)
            bg = tableMix(bg, Pal::hover(), m_hover);
        p.fillRect(rect(), bg);
        p.fillRect(QRect(0, height() - 1, width(), 1), Pal::lightLine());
        if (m_selected)
            p.fillRect(QRect(0, 0, 3, height()), Pal::accent());
    }

private:
    void fadeTo(qreal target)
    {
        if (!m_fade) {
            m_fade = new QVariantAnimation(this);
            m_fade->setDuration(200);
            connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_hover = v.toReal();
                update();
            });
        }
        m_fade->stop();
        m_fade->setStartValue(m_hover);
        m_fade->setEndValue(target);
        m_fade->start();
    }

    OrvTableBase *m_table;
    int m_index;
    // Read once: the table's own part is gone while its children are torn down.
    bool m_tappable;
    bool m_selected;
    qreal m_hover = 0;
    QVariantAnimation *m_fade = nullptr;
};

// A totals row: the label in the first non-numeric column without a total, each amount under its own
// column; a shade darker for the grand totals.
class OrvTableBase::TotalsRow final : public QWidget
{
public:
    TotalsRow(OrvTableBase *table, bool grand)
        : QWidget(table)
        , m_table(table)
        , m_grand(grand)
    {
        setObjectName(grand ? QStringLiteral("totals-grand") : QStringLiteral("totals-page"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedHeight(kTotalsHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    std::vector<QWidget *> cells;
    int labelColumn = -1;

protected:
    void resizeEvent(QResizeEvent *) override { m_table->placeCells(this, cells, labelColumn); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_grand ? Pal::track() : Pal::raised());
        p.fillRect(QRect(0, 0, width(), 1), Pal::line());
    }

private:
    OrvTableBase *m_table;
    bool m_grand;
};

// The rows' area: rows placed by their index under the scroll position, or the placeholder.
class OrvTableBase::Body final : public QWidget
{
public:
    explicit Body(OrvTableBase *table)
        : QWidget(table)
        , m_table(table)
    {
        setObjectName(QStringLiteral("table-body"));
        setSizePolicy(QSizePolicy::Expanding, table->m_shrinkWrap ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_table->layoutBody(); }

    void wheelEvent(QWheelEvent *e) override
    {
        QScrollBar *bar = m_table->m_scroll;
        if (!bar->isVisible()) {
            e->ignore();
            return;
        }
        const QPoint pixels = e->pixelDelta();
        const int delta = !pixels.isNull() ? pixels.y() : e->angleDelta().y() * m_table->m_rowHeight * 3 / 120;
        const int before = bar->value();
        bar->setValue(before - delta);
        if (bar->value() == before)
            e->ignore();
        else
            e->accept();
    }

private:
    OrvTableBase *m_table;
};

OrvTableBase::OrvTableBase(bool shrinkWrap, int rowHeight, QWidget *parent)
    : QWidget(parent)
    , m_shrinkWrap(shrinkWrap)
    , m_rowHeight(std::max(1, rowHeight))
    , m_column(lay::column(this, 0))
{
    setObjectName(QStringLiteral("orv-table"));
    m_header = new Header(this);
    m_body = new Body(this);
    m_scroll = new QScrollBar(Qt::Vertical, m_body);
    m_scroll->setObjectName(QStringLiteral("table-scroll"));
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { layoutBody(); });
    m_column->addWidget(m_header);
    m_column->addWidget(m_body, 1);
    setSizePolicy(QSizePolicy::Expanding, shrinkWrap ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

OrvTableBase::~OrvTableBase()
{
    // Rows and totals call back into the table while they are torn down: they go while it still is one.
    m_built.clear();
    delete m_body;
    delete m_pageTotals;
    delete m_grandTotals;
}

std::vector<ColumnSpan> OrvTableBase::spans(const std::vector<ColumnInfo> &columns, int rowWidth)
{
    const int n = int(columns.size());
    const int inner = std::max(0, rowWidth - 2 * kRowInset);
    // What each column must have (its fixed width and its minimum) and what shows its cells whole.
    std::vector<int> widths(n, 0);
    std::vector<int> want(n, 0);
    std::vector<bool> pooled(n, false);
    int needed = 0;
    for (int i = 0; i < n; ++i) {
        const ColumnInfo &c = columns[i];
        widths[i] = c.width ? std::max({0, *c.width, c.minWidth}) : std::max(0, c.minWidth);
        want[i] = std::max(widths[i], c.natural);
        pooled[i] = !c.width && c.flex > 0;
        needed += widths[i];
    }
    // A row too short for every column and the whole name: the fixed amount columns give back what
    // they hold over their widest figure and title (nothing is cut), in proportion to what each holds
    // over. A column not measured yet (no minimum) keeps its width.
    const auto givesBack = [&columns](int i) {
        return columns[i].width && columns[i].numeric() && columns[i].minWidth > 0;
    };
    int wanted = needed;
    for (int i = 0; i < n; ++i)
        if (columns[i].names)
            wanted += want[i] - widths[i];
    if (wanted > inner) {
        qint64 slack = 0;
        for (int i = 0; i < n; ++i)
            if (givesBack(i))
                slack += std::max(0, widths[i] - columns[i].minWidth);
        const qint64 give = std::min<qint64>(slack, wanted - inner);
        qint64 seen = 0;
        int given = 0;
        for (int i = 0; i < n && give > 0; ++i) {
            if (!givesBack(i))
                continue;
            const int over = std::max(0, widths[i] - columns[i].minWidth);
            seen += over;
            const int upTo = int(give * seen / slack);
            widths[i] -= upTo - given;
            needed -= upTo - given;
            given = upTo;
        }
    }
    int spare = inner - needed;
    // Spare width goes first to the columns whose content would be cut: the naming column in full,
    // then the others in proportion to what they miss.
    for (int i = 0; i < n && spare > 0; ++i) {
        if (!columns[i].names)
            continue;
        const int give = std::min(spare, want[i] - widths[i]);
        widths[i] += give;
        spare -= give;
    }
    // What is left goes to the other columns that miss width, the one that misses least first and
    // whole where an even share of what is left covers it: a short account or type ("Asosiy kassa",
    // "Transfer") shows whole, and the long free text beside it gives way, rather than every column
    // losing its end in proportion to what it misses.
    std::vector<int> missing;
    for (int i = 0; i < n; ++i)
        if (want[i] > widths[i])
            missing.push_back(i);
    std::stable_sort(missing.begin(), missing.end(),
                     [&](int a, int b) { return want[a] - widths[a] < want[b] - widths[b]; });
    for (std::size_t k = 0; k < missing.size() && spare > 0; ++k) {
        const int i = missing[k];
        const int share = spare / int(missing.size() - k);
        const int give = std::min(want[i] - widths[i], std::max(share, k + 1 == missing.size() ? spare : share));
        widths[i] += give;
        spare -= give;
    }
    // Flex columns share what is left on top of the widths they hold; one whose share is below its
    // width keeps the width and leaves the pool, and the rest share again, until every share holds.
    int fixed = 0;
    for (int i = 0; i < n; ++i)
        if (!pooled[i])
            fixed += widths[i];
    int free = std::max(0, inner - fixed);
    for (bool settled = false; !settled;) {
        settled = true;
        int flexTotal = 0;
        for (int i = 0; i < n; ++i)
            if (pooled[i])
                flexTotal += columns[i].flex;
        if (flexTotal == 0)
            break;
        for (int i = 0; i < n; ++i) {
            if (!pooled[i])
                continue;
            const int share = int(qint64(free) * columns[i].flex / flexTotal);
            if (share < widths[i]) {
                pooled[i] = false;
                free = std::max(0, free - widths[i]);
                settled = false;
                break;
            }
        }
    }
    int flexTotal = 0;
    for (int i = 0; i < n; ++i)
        if (pooled[i])
            flexTotal += columns[i].flex;
    std::vector<ColumnSpan> out(n);
    int x = kRowInset;
    int flexSeen = 0;
    int freeGiven = 0;
    for (int i = 0; i < n; ++i) {
        int w = widths[i];
        if (pooled[i] && flexTotal > 0) {
            // Shares are cut so that their sum is exactly the free width.
            flexSeen += columns[i].flex;
            const int upTo = int(qint64(free) * flexSeen / flexTotal);
            w = upTo - freeGiven;
            freeGiven = upTo;
        }
        out[i] = {x, w};
        x += w;
    }
    return out;
}

QStringList OrvTableBase::titleLines(const QString &title, const QFont &font, int width)
{
    if (title.isEmpty() || textAdvance(font, title) <= width)
        return {title};
    // Two lines at most: as many words on the first as fit, the rest on the second.
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    int used = 0;
    for (; used < int(words.size()); ++used) {
        const QString tried = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (textAdvance(font, tried) > width)
            break;
        first = tried;
    }
    if (first.isEmpty() || used == int(words.size()))
        return {title};
    return {first, words.mid(used).join(QLatin1Char(' '))};
}

bool OrvTableBase::titleFits(const QString &title, const QFont &font, int width)
{
    for (const QString &line : titleLines(title, font, width))
        if (textAdvance(font, line) > width + 0.5)
            return false;
    return true;
}

int OrvTableBase::titleMinWidth(const QString &title, const QFont &font)
{
    // The narrowest width that shows the title on two lines: the longer half at the best split.
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qreal best = textAdvance(font, title);
    for (int cut = 1; cut < int(words.size()); ++cut) {
        const qreal a = textAdvance(font, words.mid(0, cut).join(QLatin1Char(' ')));
        const qreal b = textAdvance(font, words.mid(cut).join(QLatin1Char(' ')));
        best = std::min(best, std::max(a, b));
    }
    return int(std::ceil(best));
}

std::vector<int> OrvTableBase::cutTitles() const
{
    std::vector<int> out;
    const QFont font = Tx::columnHead().font();
    const auto columnSpans = spans(m_columns, m_header->width());
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const int inner = std::max(0, columnSpans[i].width - 2 * kCellPad);
        if (!m_columns[i].title.isEmpty() && !titleFits(m_columns[i].title, font, inner))
            out.push_back(i);
    }
    return out;
}

int OrvTableBase::labelColumn(const std::vector<ColumnInfo> &columns, const std::vector<bool> &hasTotal)
{
    for (int i = 0; i < int(columns.size()); ++i) {
        const bool total = i < int(hasTotal.size()) && hasTotal[i];
        if (!total && !columns[i].numeric())
            return i;
    }
    return -1;
}

QColor OrvTableBase::zebra(int row)
{
    return row % 2 == 0 ? Pal::white() : Pal::raised();
}

void OrvTableBase::setRowHeight(int height)
{
    height = std::max(1, height);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    reset(m_columns, m_rowCount);
}

void OrvTableBase::setTotalsLabels(const QString &page, const QString &grand)
{
    m_pageLabel = page;
    m_grandLabel = grand;
    rebuildTotals();
}

void OrvTableBase::setShowTotals(bool show)
{
    if (show == m_showTotals)
        return;
    m_showTotals = show;
    rebuildTotals();
}

void OrvTableBase::setShowPageTotals(bool show)
{
    if (show == m_withPageTotals)
        return;
    m_withPageTotals = show;
    rebuildTotals();
}

bool OrvTableBase::showsTotals() const
{
    return m_showTotals && !m_placeholder;
}

void OrvTableBase::setPlaceholder(QWidget *placeholder)
{
    if (placeholder == m_placeholder)
        return;
    const bool totalsBefore = showsTotals();
    retireRowWidget(m_placeholder);
    m_placeholder = placeholder;
    if (m_placeholder) {
        m_placeholder->setParent(m_body);
        m_placeholder->show();
    }
    if (m_shrinkWrap || m_roomRows > 1)
        updateGeometry();
    layoutBody();
    if (showsTotals() != totalsBefore)
        rebuildTotals();
}

QWidget *OrvTableBase::builtRow(int row) const
{
    const auto it = m_built.find(row);
    return it == m_built.end() ? nullptr : it->second;
}

QWidget *OrvTableBase::cellWidget(int row, int column) const
{
    const auto it = m_built.find(row);
    if (it == m_built.end() || column < 0 || column >= int(it->second->cells.size()))
        return nullptr;
    return it->second->cells[column];
}

QWidget *OrvTableBase::header() const
{
    return m_header;
}

QWidget *OrvTableBase::totalsRow(bool grand) const
{
    return grand ? m_grandTotals : m_pageTotals;
}

void OrvTableBase::scrollToRow(int row)
{
    if (row < 0 || row >= m_rowCount || m_shrinkWrap)
        return;
    const int top = row * m_rowHeight;
    const int bottom = top + m_rowHeight;
    const int view = m_body->height();
    if (top < m_scroll->value())
        m_scroll->setValue(top);
    else if (bottom > m_scroll->value() + view)
        m_scroll->setValue(bottom - view);
}

void OrvTableBase::reset(std::vector<ColumnInfo> columns, int rowCount)
{
    m_columns = std::move(columns);
    m_rowCount = std::max(0, rowCount);
    for (auto &[index, row] : m_built)
        retireRowWidget(row);
    m_built.clear();
    measureColumns();
    m_scroll->setValue(0);
    m_header->update();
    if (m_shrinkWrap || m_roomRows > 1)
        updateGeometry();
    layoutBody();
    rebuildTotals();
}

void OrvTableBase::measureColumns()
{
    // Measured once per content, before anything is drawn: the columns never move after the first
    // paint, whichever rows come into view later. A numeric column is never narrower than its widest
    // figure, totals included (a cut amount is a wrong amount); a text column asks for the width of
    // its longest text, up to a cap, and gets it when the row has room.
    const QFont headFont = Tx::columnHead().font();
    const int rows = std::min(m_rowCount, kNameMeasureRows);
    for (int c = 0; c < int(m_columns.size()); ++c) {
        ColumnInfo &col = m_columns[c];
        const int title = col.title.isEmpty() ? 0 : titleMinWidth(col.title, headFont) + 2 * kCellPad;
        int widest = 0;
        int widestCode = 0;
        int widestStatus = 0;
        const auto measure = [&](QWidget *view) {
            const std::unique_ptr<QWidget> cell(view);
            if (!cell)
                return;
            // A two-line cell asks for its first line: the name. Its second, muted line (a comment, a
            // category under a type) gives way first, as free text does.
            int natural = cell->sizeHint().width();
            if (auto *pair = qobject_cast<TwoLine *>(cell.get()); pair && !pair->secondary().isEmpty() &&
                                                                 !tableCodeText(pair->secondary()) &&
                                                                 !hasWholeSecondLine(pair))
                natural = int(std::ceil(textAdvance(pair->primaryStyle().font(), pair->primary())));
            widest = std::max(widest, natural + 2 * kCellPad + kNameSlack);
            QList<StatusPill *> pills = cell->findChildren<StatusPill *>();
            if (auto *own = qobject_cast<StatusPill *>(cell.get()))
                pills << own;
            for (const StatusPill *pill : pills)
                widestStatus = std::max(widestStatus, pill->sizeHint().width() + 2 * kCellPad);
            if (const int code = tableCodeWidth(cell.get()); code > 0)
                widestCode = std::max(widestCode, code + 2 * kCellPad + kNameSlack);
        };
        for (int r = 0; r < rows; ++r)
            measure(buildCell(r, c));
        if (col.numeric()) {
            for (const bool grand : {false, true})
                measure(buildTotal(c, grand));
            col.minWidth = std::max({col.minWidth, title, widest});
            continue;
        }
        // A text column gives way on free text (cut with "…", the whole text in its tooltip), never on
        // a number, a code or a date: those hold their width as a figure does.
        // Nor on a status: a record's state is read whole.
        col.minWidth = std::max({col.minWidth, title, std::min(widestCode, kNameMaxWidth), widestStatus});
        int natural = widest;
        if (col.names)
            natural = std::max(natural, int(std::ceil(textAdvance(headFont, col.title))) + 2 * kCellPad);
        col.natural = std::max(col.natural, std::min(natural, std::max(title, kNameMaxWidth)));
    }
}

OrvTableBase::Row *OrvTableBase::makeRow(int index)
{
    auto *row = new Row(this, index, m_body);
    const QString key = rowKey(index);
    if (!key.isEmpty())
        row->setObjectName(key);
    row->cells.reserve(m_columns.size());
    for (int c = 0; c < int(m_columns.size()); ++c) {
        QWidget *cell = buildCell(index, c);
        if (cell)
            cell->setParent(row);
        row->cells.push_back(cell);
    }
    return row;
}

void OrvTableBase::placeCells(QWidget *row, const std::vector<QWidget *> &cells, int naturalWidthColumn) const
{
    const auto columnSpans = spans(m_columns, row->width());
    const int h = row->height();
    for (int i = 0; i < int(cells.size()) && i < int(columnSpans.size()); ++i) {
        QWidget *cell = cells[i];
        if (!cell)
            continue;
        const int cx = columnSpans[i].x + kCellPad;
        const int cw = std::max(0, columnSpans[i].width - 2 * kCellPad);
        const QSize hint = cell->sizeHint();
        int w = cw;
        if (i == naturalWidthColumn) {
            // The label may run on over the empty cells after it, never under the next figure.
            int room = columnSpans.back().x + columnSpans.back().width - kCellPad - cx;
            for (int j = i + 1; j < int(cells.size()) && j < int(columnSpans.size()); ++j) {
                if (cells[j]) {
                    room = columnSpans[j].x - cx;
                    break;
                }
            }
            w = std::clamp(hint.width(), cw, std::max(cw, room));
        }
        else if (!(cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag))
            w = std::min(std::max(hint.width(), 0), cw);
        // A text that wraps (a note on two lines) is as tall as its lines at the width it is given, not
        // at its one-line width.
        const int tall = cell->hasHeightForWidth() ? cell->heightForWidth(w) : hint.height();
        const int ch = std::clamp(tall > 0 ? tall : h, 0, h);
        int x = cx;
        const Qt::Alignment align = m_columns[i].align & Qt::AlignHorizontal_Mask;
        if (i != naturalWidthColumn) {
            if (align == Qt::AlignRight)
                x = cx + cw - w;
            else if (align == Qt::AlignHCenter)
                x = cx + (cw - w) / 2;
        }
        cell->setGeometry(x, (h - ch) / 2, w, ch);
    }
}

void OrvTableBase::layoutBody()
{
    const int viewH = m_body->height();
    const int content = m_rowCount * m_rowHeight;
    if (m_shrinkWrap) {
        const int want = m_placeholder ? std::max(0, m_placeholder->sizeHint().height()) : content;
        if (m_body->height() != want || m_body->minimumHeight() != want)
            m_body->setFixedHeight(want);
        m_scroll->hide();
    } else {
        const bool scrolls = !m_placeholder && content > viewH && viewH > 0;
        const QSignalBlocker block(m_scroll);
        m_scroll->setRange(0, scrolls ? content - viewH : 0);
        m_scroll->setPageStep(std::max(1, viewH));
        m_scroll->setSingleStep(m_rowHeight);
        m_scroll->setVisible(scrolls);
        m_scroll->setGeometry(m_body->width() - kScrollBarWidth, 0, kScrollBarWidth, viewH);
        m_scroll->raise();
    }
    if (m_placeholder)
        m_placeholder->setGeometry(0, 0, m_body->width(), m_shrinkWrap ? m_body->height() : viewH);
    syncRows();
}

void OrvTableBase::syncRows()
{
    int first = 0;
    int last = -1;
    if (!m_placeholder && m_rowCount > 0) {
        if (m_shrinkWrap) {
            last = m_rowCount - 1;
        } else {
            // The rows in view and one more at each end, so a small scroll shows built rows at once.
            const int top = m_scroll->value();
            first = std::max(0, top / m_rowHeight - 1);
            last = std::min(m_rowCount - 1, (top + std::max(0, m_body->height())) / m_rowHeight + 1);
        }
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it->first < first || it->first > last) {
            retireRowWidget(it->second);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    const int offset = m_shrinkWrap ? 0 : m_scroll->value();
    for (int i = first; i <= last; ++i) {
        Row *&row = m_built[i];
        const bool fresh = !row;
        if (fresh)
            row = makeRow(i);
        row->setGeometry(0, i * m_rowHeight - offset, m_body->width(), m_rowHeight);
        if (fresh) {
            placeCells(row, row->cells);
            row->show();
        }
    }
    m_scroll->raise();
}

void OrvTableBase::rebuildTotals()
{
    const auto drop = [this](TotalsRow *&row) {
        if (!row)
            return;
        m_column->removeWidget(row);
        retireRowWidget(row);
        row = nullptr;
    };
    drop(m_pageTotals);
    drop(m_grandTotals);
    if (m_roomRows > 1)
        updateGeometry();
    if (!showsTotals())
        return;
    for (const bool grand : {false, true}) {
        if (!grand && !m_withPageTotals)
            continue;
        auto *row = new TotalsRow(this, grand);
        std::vector<bool> hasTotal(m_columns.size(), false);
        row->cells.assign(m_columns.size(), nullptr);
        for (int c = 0; c < int(m_columns.size()); ++c) {
            QWidget *view = buildTotal(c, grand);
            if (view) {
                view->setParent(row);
                row->cells[c] = view;
                hasTotal[c] = true;
            }
        }
        row->labelColumn = labelColumn(m_columns, hasTotal);
        if (row->labelColumn >= 0) {
            const TextStyle style = grand ? Tx::captionStrong().withSize(13) : Tx::cellMuted();
            auto *label = new TextLine(grand ? m_grandLabel : m_pageLabel, style, row);
            label->setObjectName(QStringLiteral("totals-label"));
            label->setOverflow(Overflow::Elide);
            row->cells[row->labelColumn] = label;
        }
        m_column->addWidget(row);
        (grand ? m_grandTotals : m_pageTotals) = row;
    }
}

void OrvTableBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_header->update();
}

QSize OrvTableBase::sizeHint() const
{
    int width = 2 * kRowInset;
    for (const ColumnInfo &c : m_columns)
        width += c.width ? *c.width : 120;
    int height = kHeaderHeight;
    if (m_placeholder)
        height += m_placeholder->sizeHint().height();
    else
        height += (m_shrinkWrap ? m_rowCount : std::min(m_rowCount, 8)) * m_rowHeight;
    if (showsTotals())
        height += (m_withPageTotals ? 2 : 1) * kTotalsHeight;
    return {width, height};
}

void OrvTableBase::setRoomRows(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_roomRows)
        return;
    m_roomRows = rows;
    updateGeometry();
}

QSize OrvTableBase::minimumSizeHint() const
{
    if (m_shrinkWrap)
        return {0, sizeHint().height()};
    if (m_roomRows <= 1 || m_placeholder)
        return {0, kHeaderHeight + m_rowHeight};
    int height = kHeaderHeight + std::clamp(m_rowCount, 1, m_roomRows) * m_rowHeight;
    if (showsTotals())
        height += (m_withPageTotals ? 2 : 1) * kTotalsHeight;
    return {0, height};
}

} // namespace orv
