#pragma once

#include "api/json.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/tone.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

// The pieces the warehouse tabs share: the figure tile, the loading and error views, the ranked bar
// list, the daily chart and a table that scrolls sideways when its columns are wider than its place.
namespace wh {

QColor toneColor(std::optional<Tone> tone);

// A fixed-width figure tile: the label, the value in its tone, an optional second line.
QWidget *kpi(const QString &id, const QString &label, const QString &value, std::optional<Tone> tone = std::nullopt,
             const QString &sub = {}, int width = 212);
// A wrapping row of tiles, 10 apart.
QWidget *kpiRow(const std::vector<QWidget *> &tiles);
QWidget *busyView();
// The load's failure with a retry: the line, what went wrong (its display text, when given) and the
// retry button.
QWidget *errorView(const QString &text, const QString &retryLabel, std::function<void()> retry,
                   const QString &key = QStringLiteral("wh-error"), const QString &detail = QString());
// A titled white card.
QWidget *card(const QString &title, QWidget *body, const QString &key = {});

struct BarItem
{
    QString name;
    // What the bar measures (a sum's soʻm, or a count).
    double value = 0;
    QString second;
    // The value as printed; empty prints `value` as a whole number.
    QString shown = {};
};
// Ranked bars: the name, its second text, the value (with a unit) and a bar scaled to the largest.
QWidget *bars(const std::vector<BarItem> &items, Tone tone, const QString &unit, const QString &emptyText);

// A built table in its panel, at least `minimumWidth` wide: wider than its place, it scrolls sideways.
QWidget *tablePanel(OrvTableBase *table, int minimumWidth, const QString &key);

// A title over two neighbouring columns of a grouped table, from column `first`.
struct ColumnGroup
{
    QString title;
    int first = 0;
    std::optional<Tone> tone;
};
// A built table under a band of group titles over its column pairs, each title kept over its two
// columns as the table lays them out; the table scrolls sideways only when the columns' minimums are
// wider than its place.
QWidget *groupedPanel(OrvTableBase *table, std::vector<ColumnGroup> groups, const QString &key);

// A table over rows; its columns' widths (120 where a column has none) are its least width.
template<class Row>
QWidget *table(std::vector<Col<Row>> cols, std::vector<Row> rows, const QString &key, int rowHeight = 40,
               std::function<void(const Row &)> onTap = {}, std::function<QString(const Row &)> rowKey = {},
               std::function<bool(const Row &)> isSelected = {})
{
    int minimum = 0;
    for (const Col<Row> &c : cols)
        minimum += c.width.value_or(120);
    auto *t = new OrvTable<Row>(std::move(cols), std::move(rows),
                                {.onTap = std::move(onTap),
                                 .rowHeight = rowHeight,
                                 .rowKey = std::move(rowKey),
                                 .isSelected = std::move(isSelected)});
    return tablePanel(t, minimum, key);
}

// A table whose columns share the width by their flex, under group titles (see groupedPanel); a
// numeric column never gets narrower than its widest figure.
template<class Row>
QWidget *groupedTable(std::vector<Col<Row>> cols, std::vector<Row> rows, const QString &key, int rowHeight,
                      std::vector<ColumnGroup> groups, std::function<QString(const Row &)> rowKey = {})
{
    auto *t = new OrvTable<Row>(std::move(cols), std::move(rows), {.rowHeight = rowHeight, .rowKey = std::move(rowKey)});
    return groupedPanel(t, std::move(groups), key);
}

} // namespace wh

// The daily in/out chart with the hovered day's readout.
class WhDailyChart final : public QWidget
{
    Q_OBJECT
public:
    struct Day
    {
        QString date;
        double in = 0;
        double out = 0;
    };
    WhDailyChart(std::vector<Day> days, QString inLabel, QString outLabel, QWidget *parent = nullptr);

    std::optional<int> hovered() const { return m_hovered; }
    void setHovered(std::optional<int> index);
    // The readout of the hovered day ("07.03: In 500 · Out 2 000"), empty without one.
    QString readout() const;
    double scale() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoveredChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int columnAt(int x) const;

    std::vector<Day> m_days;
    QString m_in;
    QString m_out;
    std::optional<int> m_hovered;
};

} // namespace orv
