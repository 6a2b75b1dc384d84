#pragma once

#include "widgets/kit_button.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace orv {

class DataListPageBase;
class IconBtn;
class TextLine;
template<class T> class SelectField;
struct PageInfo;

// The number of pages of a list: the total over the page size, rounded up; 1 for an empty list or a
// page size of 0 or less.
qint64 pageCount(qint64 total, qint64 perPage);
// The page numbers the pager shows: 1, the last page, and the pages around the current one, in order,
// with 0 standing for an ellipsis between numbers more than 1 apart.
std::vector<qint64> pagerNumbers(qint64 current, qint64 pages);
// The row count text: empty without a page, "list.count.zero" for an empty list, else "from–to of total".
QString countText(bool hasPage, const PageInfo &info);

// One page number of the pager: at least 30 × 30, tabular figures; the current one is highlighted and
// does nothing.
class PageNumberButton final : public KitButton
{
    Q_OBJECT
public:
    PageNumberButton(qint64 number, bool current, QWidget *parent = nullptr);

    qint64 number() const { return m_number; }
    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_number;
    bool m_current;
};

// The list page's footer: the row count, the page size and the pager.
class ListFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit ListFooter(DataListPageBase *page);

    static constexpr int kHeight = 48;
    static constexpr int kPageSizes[] = {25, 50, 100};

    void sync();

    TextLine *countLabel() const { return m_count; }
    SelectField<int> *perPageBox() const { return m_perPage; }
    IconBtn *previousButton() const { return m_prev; }
    IconBtn *nextButton() const { return m_next; }
    // The shown page numbers (0 for an ellipsis).
    const std::vector<qint64> &shownNumbers() const { return m_numbers; }
    PageNumberButton *pageButton(qint64 number) const;
    qint64 pages() const { return m_pages; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void goTo(qint64 page);

    DataListPageBase *m_page;
    TextLine *m_count;
    SelectField<int> *m_perPage;
    IconBtn *m_prev;
    IconBtn *m_next;
    QHBoxLayout *m_numbersRow;
    std::vector<qint64> m_numbers;
    std::vector<QWidget *> m_numberWidgets;
    qint64 m_pages = 1;
    qint64 m_knownTotal = -1;
    qint64 m_knownPerPage = 25;
};

} // namespace orv
