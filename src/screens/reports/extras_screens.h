#pragma once

#include "api/json.h"
#include "screens/reports/reports_rules.h"
#include "widgets/kit_env.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace orv {

class OrvApi;
class OrvExtrasApi;
class YearStepper;
template<class T> class AsyncView;

// The debtors of all pages read by one fetch, and whether the fetch stopped at its page limit while
// the server had more pages (the totals then count rows the list does not hold).
struct DebtorsList
{
    extras::DebtorsFetch fetch;
    qint64 pagesRead = 0;
    qint64 pagesTotal = 0;
    bool cut() const { return pagesTotal > pagesRead; }
};

// Reads the debtors list page after page (100 a page, at most 50 pages), one request at a time. Once
// `owner` is gone (the screen closed) it asks for no further page.
QCoro::Task<DebtorsList> fetchDebtors(OrvExtrasApi *api, QString filter, QString search,
                                      QPointer<QObject> owner = {});

// The section "debtors": the customers who owe money, with search, three filters, a total line and
// the debtor's card. F5 and every write that touched the customers' debts read the list again.
class DebtorsScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit DebtorsScreen(OrvApi *api, const KitEnv &env = {}, QWidget *parent = nullptr);
    ~DebtorsScreen() override;

    const QString &filter() const { return m_filter; }
    void setFilter(const QString &filter);
    // Reads the list again from page 1 for the current filter and search.
    void reload();
    AsyncView<DebtorsList> *view() const { return m_view; }
    QLineEdit *searchBox() const { return m_search; }
    QTimer *debounce() const { return m_debounce; }

private:
    QWidget *buildTable(const DebtorsList &list);
    void openCard(qint64 id);
    void paintChips();

    OrvApi *m_api;
    QString m_filter = QStringLiteral("all");
    QLineEdit *m_search;
    QTimer *m_debounce;
    std::vector<QWidget *> m_chips;
    QVBoxLayout *m_listSlot;
    AsyncView<DebtorsList> *m_view = nullptr;
};

// Opens the debtor card of one customer: contacts, orders summary, debt orders and calls.
QCoro::Task<> showDebtorCard(QWidget *context, OrvApi *api, qint64 id);

class BonusesBody;

// The section "bonuses": the managers' order bonuses of one year, filtered on the client, with the
// orders of a month opened under its line.
class BonusesScreen final : public QWidget
{
    Q_OBJECT
public:
    BonusesScreen(OrvApi *api, const KitEnv &env, QWidget *parent = nullptr);
    ~BonusesScreen() override;

    int year() const { return m_year; }
    // The user's choice of year: it stays when the firm's year turns.
    void setYear(int year);
    AsyncView<Json> *view() const { return m_view; }
    BonusesBody *body() const { return m_body; }

private:
    void showYear(int year);

    OrvApi *m_api;
    KitEnv m_env;
    int m_year;
    bool m_yearChosen = false;
    QVBoxLayout *m_slot;
    AsyncView<Json> *m_view = nullptr;
    QPointer<BonusesBody> m_body;
    QWidget *m_yearLabel;
};

// The bonuses of one loaded year: hint, tiles, filters and the table with the open month.
class BonusesBody final : public QWidget
{
    Q_OBJECT
public:
    // `year`: the year the answer is for, named when it holds no row at all.
    BonusesBody(OrvApi *api, const KitEnv &env, Json data, int year = 0, QWidget *parent = nullptr);

    extras::BonusFilter &filter() { return m_filter; }
    void setTerm(const QString &term);
    void setStatus(const QString &status);
    void setSearch(const QString &text);
    // Opens or closes the orders of one line.
    void toggle(const QString &identity, const QString &month, qint64 userId);
    const std::optional<QString> &expanded() const { return m_expanded; }
    // The open month's state: loading, its items, or its failure.
    bool detailLoading() const { return m_detailLoading; }
    const std::vector<Json> &items() const { return m_items; }
    const QString &detailError() const { return m_detailError; }

private:
    QCoro::Task<> loadMonth(QString identity, QString month, qint64 userId);
    void rebuild();

    OrvApi *m_api;
    KitEnv m_env;
    Json m_data;
    std::vector<Json> m_rows;
    int m_year = 0;
    extras::BonusFilter m_filter;
    std::optional<QString> m_expanded;
    std::vector<Json> m_items;
    bool m_detailLoading = false;
    QString m_detailError;
    QVBoxLayout *m_content;
    QWidget *m_shown = nullptr;
    QWidget *m_chipsBox = nullptr;
};

// The section "stakeholders": one year's shares, accruals, withdrawals and balances, the current year
// first, any earlier year one step back; the firm's new year once it turns, unless the page is being
// read then.
class StakeholdersScreen final : public QWidget
{
    Q_OBJECT
public:
    StakeholdersScreen(OrvApi *api, const KitEnv &env, QWidget *parent = nullptr);
    AsyncView<Json> *view() const { return m_view; }
    int year() const { return m_year; }
    // The user's choice of year: it stays when the firm's year turns.
    void setYear(int year);
    YearStepper *stepper() const { return m_stepper; }

private:
    void showYear(int year);

    int m_year;
    bool m_yearChosen = false;
    YearStepper *m_stepper = nullptr;
    AsyncView<Json> *m_view;
};

} // namespace orv
