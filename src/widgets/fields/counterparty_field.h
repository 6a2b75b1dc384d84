#pragma once

#include "api/models/expenses.h"
#include "widgets/load_runner.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace orv {

class IconBtn;
class OrvMoneyApi;
class TextLine;

// The search a CounterpartyField runs: counterparties of the given kinds matching the trimmed text.
using CounterpartySearch =
    std::function<QCoro::Task<std::vector<Counterparty>>(std::vector<CounterpartyType> kinds, QString text)>;

// The floating list of a CounterpartyField: a window of its own under the field that never takes the
// keyboard focus (the user keeps typing in the field while it is open). Key "counterparty-options";
// rows "cp-option-" + the id.
class CounterpartyOptions final : public QWidget
{
    Q_OBJECT
public:
    explicit CounterpartyOptions(QWidget *owner);

    static constexpr int kMaxHeight = 300;

    // Shows the answer: a progress line while loading without options, "search.empty" without options,
    // else one row per option with the highlighted one tinted.
    void showOptions(const std::vector<Counterparty> &options, bool loading, int highlighted);
    void setHighlighted(int index, bool scrollDown);
    QWidget *row(int index) const;
    int rowCount() const { return int(m_rows.size()); }
    QString emptyText() const;

    std::function<void(int)> onPick;
    std::function<void(int)> onHover;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    std::vector<QWidget *> m_rows;
    QWidget *m_status = nullptr;
};

struct CounterpartyFieldArgs
{
    std::optional<Counterparty> value{};
    // A choice, or none when the user cleared it.
    std::function<void(const std::optional<Counterparty> &)> onChanged{};
    bool error = false;
    bool autofocus = false;
};

// Picks a customer, supplier, employee or owner: a search field that asks the server while the user
// types (250 ms after the last keystroke, from 2 characters; owners from none), shows the matches in a
// floating list (arrow keys wrap, Enter picks, Escape hides), and shows the chosen one as a chip with a
// button to change it. Only the newest search counts: an answer that arrives after a newer search, a
// reset or the field's end is dropped. The form keeps the value and calls setValue after onChanged.
class CounterpartyField final : public QWidget
{
    Q_OBJECT
public:
    CounterpartyField(CounterpartyType kind, CounterpartySearch search, CounterpartyFieldArgs args = {},
                      QWidget *parent = nullptr);
    ~CounterpartyField() override;

    static constexpr std::chrono::milliseconds kDebounce{250};
    // The API's counterparty search (at most 20 matches).
    static CounterpartySearch searchWith(OrvMoneyApi &api);
    // The second line of an option: its phone and note, the non-empty ones joined by " · ".
    static QString optionDetail(const Counterparty &option);

    CounterpartyType kind() const { return m_kind; }
    void setKind(CounterpartyType kind);
    const std::optional<Counterparty> &value() const { return m_value; }
    void setValue(const std::optional<Counterparty> &value);
    void setError(bool error);

    QLineEdit *searchField() const { return m_field; }
    QWidget *chip() const { return m_chip; }
    IconBtn *clearButton() const { return m_clear; }
    CounterpartyOptions *optionsList() const { return m_list; }
    bool isListShown() const;
    const std::vector<Counterparty> &options() const { return m_options; }
    int highlighted() const { return m_highlighted; }
    bool isLoading() const { return m_loading; }
    quint64 generation() const { return m_loads.generation(); }

    // Picks the option at the index as a click on its row does.
    void pick(int index);
    // Tests shorten the debounce.
    void setDebounce(std::chrono::milliseconds delay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void textChanged(const QString &text);
    void searchLater();
    QCoro::Task<> runSearch(QString text);
    void reset();
    void showList();
    void hideList();
    void redrawList();
    void placeList();
    void moveHighlight(int step);
    void clearChoice();
    void refreshFace();
    void watchAncestors();
    bool searchesShortText() const { return m_kind == CounterpartyType::Owner; }

    CounterpartyType m_kind;
    CounterpartySearch m_search;
    CounterpartyFieldArgs m_args;
    std::optional<Counterparty> m_value;
    std::vector<Counterparty> m_options;
    bool m_loading = false;
    int m_highlighted = 0;
    // Not an AsyncView: the suggestions follow the typed text into a floating list that never takes the
    // focus; a newer keystroke makes every older answer stale.
    LoadRunner m_loads{this};
    bool m_autofocused = false;

    QTimer *m_debounce;
    QLineEdit *m_field;
    QWidget *m_chip;
    QWidget *m_chipLabel;
    IconBtn *m_clear;
    CounterpartyOptions *m_list;
    std::vector<QPointer<QWidget>> m_watched;
};

} // namespace orv
