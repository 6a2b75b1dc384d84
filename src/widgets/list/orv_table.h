#pragma once

#include "widgets/list/col.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QScrollBar;
class QVBoxLayout;

namespace orv {

// A cell's span inside a row: left edge and width.
struct ColumnSpan
{
    int x = 0;
    int width = 0;

    friend bool operator==(const ColumnSpan &, const ColumnSpan &) = default;
};

// The untyped part of OrvTable: column geometry, the header, the body (scrolling rows built only as they
// come into view, or every row at once when shrink-wrapped), the placeholder and the two totals rows.
class OrvTableBase : public QWidget
{
    Q_OBJECT
public:
    ~OrvTableBase() override;

    // Space at both ends of every row, and inside every cell at its left and right.
    static constexpr int kRowInset = 8;
    static constexpr int kCellPad = 12;

    // The columns' spans in a row of the given width: every column at least its fixed width and its
    // minimum; the spare width first to the columns whose content would be cut (the naming column
    // first), then shared by flex. So when the amounts need the room, the naming column gives way
    // first, down to its title's width; an amount column never does.
    static std::vector<ColumnSpan> spans(const std::vector<ColumnInfo> &columns, int rowWidth);
    // A column title on at most two lines within `width`: split at a word when it is wider.
    static QStringList titleLines(const QString &title, const QFont &font, int width);
    // Whether the title shows whole within `width` (two lines at most), nothing cut.
    static bool titleFits(const QString &title, const QFont &font, int width);
    // The narrowest width that shows the title whole on two lines.
    static int titleMinWidth(const QString &title, const QFont &font);
    // The columns whose titles are cut at the present width.
    std::vector<int> cutTitles() const;
    // Where the totals label goes: the first non-numeric column without a total view, or -1.
    static int labelColumn(const std::vector<ColumnInfo> &columns, const std::vector<bool> &hasTotal);

    const std::vector<ColumnInfo> &columnInfos() const { return m_columns; }
    int rowCount() const { return m_rowCount; }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    bool isShrinkWrap() const { return m_shrinkWrap; }
    // The rows a scrolling table keeps room for at the least (fewer when it holds fewer): its
    // minimum height, on a page that scrolls rather than squeezing the table. One by default.
    void setRoomRows(int rows);
    void setTotalsLabels(const QString &page, const QString &grand);
    void setShowTotals(bool show);
    // Whether the page's totals row is drawn above the grand totals (off when the page holds every
    // row, so the two rows would repeat each other).
    void setShowPageTotals(bool show);
    // Totals rows are drawn: asked for, and no placeholder.
    bool showsTotals() const;
    // Shown instead of the rows (and the totals); the table owns it. Null shows the rows again.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }
    bool isTappable() const { return tappable(); }

    // The row widget of a row while it is built (in view, or always when shrink-wrapped), else null.
    QWidget *builtRow(int row) const;
    int builtRowCount() const { return int(m_built.size()); }
    // The cell widget of a built row, or null.
    QWidget *cellWidget(int row, int column) const;
    QWidget *header() const;
    // The totals row (page or grand) while shown, else null.
    QWidget *totalsRow(bool grand) const;
    QScrollBar *scrollBar() const { return m_scroll; }
    // Scrolls so that the row is in view.
    void scrollToRow(int row);
    // The background of row i: white for even rows, light grey for odd ones.
    static QColor zebra(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    OrvTableBase(bool shrinkWrap, int rowHeight, QWidget *parent);

    // A new set of columns and rows: every built row and both totals rows are made again.
    void reset(std::vector<ColumnInfo> columns, int rowCount);

    virtual QWidget *buildCell(int row, int column) = 0;
    // The view of a column in a totals row, or null.
    virtual QWidget *buildTotal(int column, bool grand) = 0;
    virtual bool tappable() const = 0;
    virtual void tap(int row) = 0;
    virtual QString rowKey(int row) const = 0;
    // Whether the row is the chosen one (drawn in the selection colour with a bar at its left); read
    // when the row is built.
    virtual bool rowSelected(int /*row*/) const { return false; }

    void resizeEvent(QResizeEvent *event) override;

private:
    class Header;
    class Body;
    class Row;
    class TotalsRow;
    friend class Row;

    void measureColumns();
    void layoutBody();
    void syncRows();
    Row *makeRow(int row);
    void rebuildTotals();
    void placeCells(QWidget *row, const std::vector<QWidget *> &cells, int naturalWidthColumn = -1) const;

    bool m_shrinkWrap;
    int m_rowHeight;
    int m_roomRows = 1;
    int m_rowCount = 0;
    std::vector<ColumnInfo> m_columns;
    QString m_pageLabel;
    QString m_grandLabel;
    bool m_showTotals = false;
    bool m_withPageTotals = true;

    QVBoxLayout *m_column;
    Header *m_header;
    Body *m_body;
    QScrollBar *m_scroll;
    QWidget *m_placeholder = nullptr;
    TotalsRow *m_pageTotals = nullptr;
    TotalsRow *m_grandTotals = nullptr;
    std::map<int, Row *> m_built;
};

template<class T>
struct OrvTableArgs
{
    // Called when a row is clicked; without it rows neither highlight nor react.
    std::function<void(const T &row)> onTap{};
    // The paged list page passes the user's preference; other callers 40 to 48.
    int rowHeight = 44;
    // Labels of the page and grand totals rows.
    std::optional<std::pair<QString, QString>> totalsLabels{};
    bool showTotals = false;
    // Shown instead of the rows; the table owns it.
    QWidget *placeholder = nullptr;
    // As tall as its content, no scrolling (tables inside cards).
    bool shrinkWrap = false;
    // A stable key (objectName) per row.
    std::function<QString(const T &row)> rowKey{};
    // The chosen row, shown as such (its Row carries the property "selected"); none: no row is.
    std::function<bool(const T &row)> isSelected{};
};

// The shared table: a header, one row per record with zebra stripes (and a hover colour and a click
// when onTap is given), an optional placeholder instead of the rows, and the totals of this page and of
// all pages. It has no sorting and no selection. Rows are shared, not copied, when given as a pointer.
template<class T>
class OrvTable final : public OrvTableBase
{
public:
    using Rows = std::shared_ptr<const std::vector<T>>;

    OrvTable(std::vector<Col<T>> columns, Rows rows, OrvTableArgs<T> args = {}, QWidget *parent = nullptr)
        : OrvTableBase(args.shrinkWrap, args.rowHeight, parent)
        , m_onTap(std::move(args.onTap))
        , m_rowKey(std::move(args.rowKey))
        , m_isSelected(std::move(args.isSelected))
    {
        if (args.totalsLabels)
            setTotalsLabels(args.totalsLabels->first, args.totalsLabels->second);
        setShowTotals(args.showTotals);
        setContent(std::move(columns), std::move(rows));
        if (args.placeholder)
            setPlaceholder(args.placeholder);
    }
    OrvTable(std::vector<Col<T>> columns, std::vector<T> rows, OrvTableArgs<T> args = {},
             QWidget *parent = nullptr)
        : OrvTable(std::move(columns), std::make_shared<const std::vector<T>>(std::move(rows)), std::move(args),
                   parent)
    {}

    // Columns and rows at once: one rebuild.
    void setContent(std::vector<Col<T>> columns, Rows rows)
    {
        m_cols = std::move(columns);
        m_rows = rows ? std::move(rows) : std::make_shared<const std::vector<T>>();
        std::vector<ColumnInfo> infos;
        infos.reserve(m_cols.size());
        for (const Col<T> &c : m_cols)
            infos.push_back(c.info());
        reset(std::move(infos), int(m_rows->size()));
    }
    void setColumns(std::vector<Col<T>> columns) { setContent(std::move(columns), m_rows); }
    void setRows(Rows rows) { setContent(m_cols, std::move(rows)); }
    void setRows(std::vector<T> rows) { setRows(std::make_shared<const std::vector<T>>(std::move(rows))); }

    const std::vector<T> &rows() const { return *m_rows; }
    const std::vector<Col<T>> &columns() const { return m_cols; }
    void setOnTap(std::function<void(const T &)> onTap)
    {
        m_onTap = std::move(onTap);
        reset(columnInfos(), rowCount());
    }

protected:
    QWidget *buildCell(int row, int column) override
    {
        const Col<T> &c = m_cols[column];
        return c.cell ? c.cell((*m_rows)[row]) : nullptr;
    }
    QWidget *buildTotal(int column, bool grand) override
    {
        const Col<T> &c = m_cols[column];
        return c.total ? c.total(grand) : nullptr;
    }
    bool tappable() const override { return bool(m_onTap); }
    void tap(int row) override
    {
        if (!m_onTap || row < 0 || row >= int(m_rows->size()))
            return;
        // The handler may replace the rows (and so this table's data): it gets its own copies.
        const Rows keep = m_rows;
        const auto onTap = m_onTap;
        onTap((*keep)[row]);
    }
    QString rowKey(int row) const override { return m_rowKey ? m_rowKey((*m_rows)[row]) : QString(); }
    bool rowSelected(int row) const override
    {
        return m_isSelected && row >= 0 && row < int(m_rows->size()) && m_isSelected((*m_rows)[row]);
    }

private:
    std::vector<Col<T>> m_cols;
    Rows m_rows = std::make_shared<const std::vector<T>>();
    std::function<void(const T &)> m_onTap;
    std::function<QString(const T &)> m_rowKey;
    std::function<bool(const T &)> m_isSelected;
};

} // namespace orv
