#pragma once

#include "api/models/search_export.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QTimer;

namespace orv {

class OrvApi;
class SearchPopup;

// The top bar's search over the whole firm. Typing waits 300 ms after the last key, then asks the
// server (nothing for fewer than 2 characters); only the newest search's answer is shown, grouped by
// kind in a floating list under the field that never takes the focus from it. Choosing a hit clears
// the field, drops the focus and hands the hit and the text to `onOpen`.
class GlobalSearch final : public QWidget
{
    Q_OBJECT
public:
    using SearchFn = std::function<QCoro::Task<SearchResult>(QString)>;
    using OpenFn = std::function<void(const SearchHit &hit, const QString &text)>;

    static constexpr std::chrono::milliseconds kDebounce{300};
    static constexpr int kHeight = 38;
    static constexpr int kListOffset = 44;
    static constexpr int kListWidth = 460;
    static constexpr int kListMaxHeight = 460;

    GlobalSearch(SearchFn search, OpenFn onOpen, int width, QWidget *parent = nullptr);
    // Searches with the API object's `search`.
    GlobalSearch(OrvApi &api, OpenFn onOpen, int width, QWidget *parent = nullptr);
    ~GlobalSearch() override;

    // Hits in display order: grouped by kind in the order each kind first occurs, server order within.
    static std::vector<SearchHit> groupHits(const std::vector<SearchHit> &hits);

    QLineEdit *field() const { return m_field; }
    void setFieldWidth(int width);
    void setDebounce(std::chrono::milliseconds wait);
    void focusField();

    // The floating list (null until first shown) and its state, for the shell and tests.
    SearchPopup *popup() const { return m_popup; }
    bool isListShown() const;
    bool isLoading() const { return m_loading; }
    const std::vector<SearchHit> &orderedHits() const { return m_ordered; }
    int highlighted() const { return m_highlighted; }
    quint64 generation() const { return m_loads.generation(); }

    // Chooses the ordered hit at `index` (clamped).
    void choose(int index);
    void setHighlighted(int index, bool scrollDown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged(const QString &text);
    void fire();
    // Shows an answer while the search stands on screen.
    void showHits(std::vector<SearchHit> hits);
    void showList();
    void hideList();
    void placeList();
    void redraw();
    bool handleKey(QKeyEvent *event);

    SearchFn m_search;
    OpenFn m_onOpen;
    QLineEdit *m_field;
    QTimer *m_debounce;
    QPointer<SearchPopup> m_popup;
    QPointer<QWidget> m_window;
    std::vector<SearchHit> m_hits;
    std::vector<SearchHit> m_ordered;
    int m_highlighted = 0;
    bool m_loading = false;
    LoadRunner m_loads{this};
};

// The floating list of the global search ("global-search-results"): group headings and hit rows, a
// progress ring while the first answer is awaited, "search.empty" when an answer had no hits.
class SearchPopup final : public QFrame
{
    Q_OBJECT
public:
    explicit SearchPopup(GlobalSearch *search, QWidget *parent);
    void render(const std::vector<SearchHit> &ordered, int highlighted, bool loading);
    void highlight(int index);
    // Scrolls the row into view after the next frame: at the bottom edge moving down, else the top.
    void reveal(int index, bool down);
    QWidget *row(int index) const;
    int contentHeight() const;
    int rowCount() const { return int(m_rows.size()); }

private:
    GlobalSearch *m_search;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    std::vector<QWidget *> m_rows;
};

} // namespace orv
