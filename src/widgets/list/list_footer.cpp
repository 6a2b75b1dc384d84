/*
 * Shows the bar under a paged list (row count, page size, pager) and turns its clicks into new
 * queries. A click copies the page's current query, changes it and hands it to setQuery; the
 * footer does not alter its own display there. sync() is the way back: it reads the page's query
 * and answer and brings the widgets in line. It also sets the page count that goTo checks against,
 * so it has to run after the page's state changes.
 */
#include "widgets/list/list_footer.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/list/data_list_page.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace orv {

namespace {

const QColor kCurrentFill = QColor::fromRgba(0xFFE8F0FE);
const QColor kCurrentText = QColor::fromRgba(0xFF1F5FE0);
const QColor kOtherText = QColor::fromRgba(0xFF54637A);
const QColor kBorder = QColor::fromRgba(0xFFDDE3EC);

QString grouped(qint64 n)
{
    return Fmt::group(BigInt(n));
}

TextStyle numberStyle()
{
    return Tx::tnum(Tx::button().withSize(13));
}

} // namespace

// An empty list still has one page, and the guard also prevents a division by zero. A remainder
// adds a page: 51 rows at 25 give 2 + 1 = 3.
qint64 pageCount(qint64 total, qint64 perPage)
{
    if (total <= 0 || perPage <= 0)
        return 1;
    return total / perPage + (total % perPage ? 1 : 0);
}

// Lists the first, last, current and neighbouring pages in ascending order, with 0 standing for a
// gap. Page 5 of 10 gives 1, 0, 4, 5, 6, 0, 10. Sorting comes first because unique only drops
// adjacent duplicates, and the gap test compares each number with the one before it.
std::vector<qint64> pagerNumbers(qint64 current, qint64 pages)
{
    pages = std::max<qint64>(1, pages);
    std::vector<qint64> wanted = {1, pages, current - 1, current, current + 1};
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<qint64> out;
    for (qint64 n : wanted) {
        if (n < 1 || n > pages)
            continue;
        if (!out.empty() && n - out.back() > 1)
            out.push_back(0);
        out.push_back(n);
    }
    return out;
}

QString countText(bool hasPage, const PageInfo &info)
{
    if (!hasPage)
        return {};
    if (info.total == 0)
        return orv::tr("list.count.zero");
    return orv::tr("list.count", {{QStringLiteral("from"), grouped(info.from)},
                                  {QStringLiteral("to"), grouped(info.to)},
                                  {QStringLiteral("total"), grouped(info.total)}});
}

PageNumberButton::PageNumberButton(qint64 number, bool current, QWidget *parent)
    : KitButton(parent)
    , m_number(number)
    , m_current(current)
{
    setObjectName(QStringLiteral("page-") + QString::number(number));
    setFont(numberStyle().font());
    setText(QString::number(number));
    // The current page's button takes neither focus nor mouse, so it cannot request the page
    // already chosen.
    setFocusPolicy(current ? Qt::NoFocus : Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (current)
        setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PageNumberButton::sizeHint() const
{
    const qreal w = QFontMetricsF(font()).horizontalAdvance(text()) + 12;
    return {std::max(30, int(std::ceil(w))), 30};
}

void PageNumberButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_current || underMouse() || showsFocusRing()) {
        p.setPen(showsFocusRing() ? QPen(Pal::accent(), 2) : Qt::NoPen);
        p.setBrush(m_current ? kCurrentFill : Pal::hover());
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::kCheck + 2, Radius::kCheck + 2);
    }
    paintRuns(p, QRectF(rect()), {{text(), font(), m_current ? kCurrentText : kOtherText}}, Qt::AlignCenter,
              Overflow::ScaleDown);
}

ListFooter::ListFooter(DataListPageBase *page)
    : QWidget(page)
    , m_page(page)
{
    setObjectName(QStringLiteral("list-footer"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The top margin of 1 keeps the row clear of the border line that paintEvent draws.
    row->setContentsMargins(16, 1, 16, 0);
    row->setSpacing(0);
    m_count = new TextLine({}, Tx::tnum(Tx::caption()), this);
    m_count->setObjectName(QStringLiteral("list-count"));
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new TextLine(orv::tr("list.perPage"), Tx::caption(), this), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    SelectField<int>::Options sizes;
    for (int size : kPageSizes)
        sizes.emplace_back(size, QString::number(size));
    m_perPage = new SelectField<int>(25, sizes, [this](const int &size) {
        ListQuery q = m_page->query();
        q.perPage = size;
        // Page numbers mean other rows at another size, and the old one may not exist any more:
        // 100 rows have a page 4 at 25 but only one page at 100.
        q.page = 1;
        m_page->setQuery(q);
    }, {}, false, true, this);
    m_perPage->setObjectName(QStringLiteral("per-page"));
    m_perPage->setFixedHeight(32);
    m_perPage->setFixedWidth(84);
    m_perPage->setFont(Tx::tnum(Tx::body().withSize(13)).font());
    m_perPage->setStyleSheet(QStringLiteral("QComboBox { padding: 4px 30px 4px 10px; }"));
    row->addWidget(m_perPage, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    m_prev = new IconBtn(Glyph::ChevronLeft, orv::tr("list.prev"),
                         {.size = 18, .key = QStringLiteral("page-prev"),
                          .onPressed = [this] { goTo(m_page->query().page - 1); }},
                         this);
    m_next = new IconBtn(Glyph::ChevronRight, orv::tr("list.next"),
                         {.size = 18, .key = QStringLiteral("page-next"),
                          .onPressed = [this] { goTo(m_page->query().page + 1); }},
                         this);
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    m_numbersRow = new QHBoxLayout;
    m_numbersRow->setSpacing(Space::kXxs);
    row->addLayout(m_numbersRow);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
}

PageNumberButton *ListFooter::pageButton(qint64 number) const
{
    for (QWidget *w : m_numberWidgets) {
        // The cast skips the dots between numbers, which are plain text lines; a number that is
        // not displayed gives null.
        if (auto *b = qobject_cast<PageNumberButton *>(w); b && b->number() == number)
            return b;
    }
    return nullptr;
}

void ListFooter::goTo(qint64 page)
{
    if (page < 1 || page > m_pages)
        return;
    ListQuery q = m_page->query();
    // Clamped before the cast, so that a huge page number cannot overflow int.
    q.page = int(std::min<qint64>(page, std::numeric_limits<int>::max()));
    m_page->setQuery(q);
}

void ListFooter::sync()
{
    const bool has = m_page->hasPage();
    const PageInfo info = m_page->pageInfo();
    m_count->setText(countText(has, info));

    // While another page of the same list loads, the pager keeps the last answer's page count, so
    // that stepping through pages does not collapse it to one page in between.
    if (has) {
        // Total and page size are taken from the same answer, not from the query, so the page
        // count stays consistent while a new size is loading.
        m_knownTotal = info.total;
        m_knownPerPage = info.perPage;
    } else if (!m_page->isLoading()) {
        // No page and no load under way: -1 marks the total as unknown, and the pager falls back
        // to one page.
        m_knownTotal = -1;
    }
    m_pages = m_knownTotal < 0 ? 1 : pageCount(m_knownTotal, m_knownPerPage);
    // Taken from the query rather than the answer, so the pager can mark the requested page before
    // its rows arrive.
    const qint64 current = m_page->query().page;

    const int perPage = m_page->query().perPage;
    auto options = m_perPage->options();
    // A query may carry a size the selector does not offer; it is appended so that the selector
    // has an entry for it.
    if (std::none_of(options.begin(), options.end(), [&](const auto &o) { return o.first == perPage; })) {
        options.emplace_back(perPage, QString::number(perPage));
        m_perPage->setOptions(options);
    }
    m_perPage->setValue(perPage);

    m_prev->setEnabled(current >= 2);
    m_next->setEnabled(current < m_pages);

    const std::vector<qint64> numbers = pagerNumbers(current, m_pages);
    // Equal numbers are not enough to keep the buttons: with 3 pages the list is 1, 2, 3 whichever
    // is current, so each button's current mark is compared too.
    const bool same = numbers == m_numbers && [&] {
        for (QWidget *w : m_numberWidgets) {
            if (auto *b = qobject_cast<PageNumberButton *>(w); b && b->isCurrent() != (b->number() == current))
                return false;
        }
        return true;
    }();
    if (same && !m_numberWidgets.empty())
        return;
    // Has to be read before the old widgets are hidden, since hiding a widget takes its focus
    // away.
    const bool hadFocus = [&] {
        for (QWidget *w : m_numberWidgets) {
            if (w->hasFocus())
                return true;
        }
        return false;
    }();
    for (QWidget *w : m_numberWidgets) {
        m_numbersRow->removeWidget(w);
        // Deletion is deferred because the rebuild may have been started by a click on one of
        // these buttons, which must outlive its own signal. Hiding keeps the old widgets from
        // showing until then.
        w->hide();
        w->deleteLater();
    }
    m_numberWidgets.clear();
    m_numbers = numbers;
    for (qint64 n : numbers) {
        QWidget *w = nullptr;
        if (n == 0) {
            auto *dots = new TextLine(QStringLiteral("\u2026"), Tx::caption(), this);
            dots->setAlignment(Qt::AlignCenter);
            dots->setFixedWidth(20);
            w = dots;
        } else {
            auto *b = new PageNumberButton(n, n == current, this);
            connect(b, &QAbstractButton::clicked, this, [this, n] { goTo(n); });
            w = b;
        }
        m_numbersRow->addWidget(w, 0, Qt::AlignVCenter);
        m_numberWidgets.push_back(w);
    }
    // A page number pressed from the keyboard is replaced by the new set: the focus stays in the pager.
    if (hadFocus)
        m_next->isEnabled() ? m_next->setFocus() : m_prev->setFocus();
}

void ListFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), kBorder);
}

} // namespace orv
