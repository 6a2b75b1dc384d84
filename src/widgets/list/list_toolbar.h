#pragma once

#include "widgets/kit_button.h"
#include "widgets/list/list_filter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLineEdit;

namespace orv {

class ChoiceMenu;
class DataListPageBase;
class ExportButtons;
class FlowLayout;
class PeriodButton;
class TextLine;

// What the toolbar must hold, for its layout arithmetic.
struct ToolbarNeeds
{
    bool title = false;
    bool period = false;
    std::vector<int> filterWidths{};
    int actions = 0;
    bool exportButtons = false;
    bool csv = false;
};

struct ToolbarFit
{
    // Smaller search box and filter buttons, icon-only export buttons.
    bool compact = false;
    // Everything in one row; else the period and filters go to a second row.
    bool oneRow = true;

    friend bool operator==(const ToolbarFit &, const ToolbarFit &) = default;
};

// The toolbar's choice for an available width (its width minus 32): compact below
// 258 + A + F + E1, one row from A + 208 + 0.8 F + E2, where F sums (width + 52) over the filters, A is
// 190 for a title, 212 for a period and 132 per action, and E1/E2 are 290/138 with CSV, 196/92 without
// (0 without export buttons).
ToolbarFit toolbarFit(double available, const ToolbarNeeds &needs);

// The drop-down of one ListFilter: the selected choice's label and a down arrow, highlighted while a
// value is chosen; its menu has a check mark before the selected choice. Key "filter-" + the key.
class FilterButton final : public KitButton
{
    Q_OBJECT
public:
    FilterButton(ListFilter filter, std::function<void(const QString &value)> onPick, QWidget *parent = nullptr);

    static constexpr int kHeight = 38;

    const ListFilter &filter() const { return m_filter; }
    const QString &value() const { return m_value; }
    void setValue(const QString &value);
    // New options or labels for the same filter, in place.
    void setFilter(ListFilter filter);
    void setCompact(bool compact);
    std::vector<FilterChoice> choices() const;
    QString shownLabel() const;
    bool isHighlighted() const { return !m_value.isEmpty(); }
    int maxWidth() const;
    ChoiceMenu *menu() const;
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ListFilter m_filter;
    std::function<void(const QString &)> m_onPick;
    QString m_value;
    bool m_compact = false;
    QPointer<ChoiceMenu> m_menu;
};

// The paged list page's toolbar: title block, search box, period button, filter buttons, the screen's
// actions and the export buttons, in one row or two and compact when short of room. Every control acts
// through the page.
class ListToolbar final : public QWidget
{
    Q_OBJECT
public:
    explicit ListToolbar(DataListPageBase *page);

    // Shows the page's state: period, filter values, search text, export buttons.
    void sync();
    // Replaces the filter buttons (their options arrived after the page was made).
    void setFilters(const std::vector<ListFilter> &filters);
    // Puts the text into the search box without searching.
    void setSearchText(const QString &text);

    QLineEdit *searchBox() const { return m_search; }
    PeriodButton *periodButton() const { return m_period; }
    FilterButton *filterButton(const QString &key) const;
    ExportButtons *exportButtons() const { return m_export; }
    const ToolbarFit &fit() const { return m_fit; }
    ToolbarNeeds needs() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void refit();

    DataListPageBase *m_page;
    QWidget *m_titleBlock = nullptr;
    QLineEdit *m_search;
    QAction *m_clear;
    PeriodButton *m_period = nullptr;
    std::vector<FilterButton *> m_filters;
    std::vector<QWidget *> m_actions;
    ExportButtons *m_export = nullptr;
    QBoxLayout *m_rows;
    QHBoxLayout *m_top;
    QWidget *m_strip;
    FlowLayout *m_stripRow;
    ToolbarFit m_fit;
    bool m_laidOut = false;
};

} // namespace orv
