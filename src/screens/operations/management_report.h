#pragma once

#include "api/models/finance_release.h"
#include "widgets/kit_env.h"
#include "widgets/period/period.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace orv {

class ExportButtons;
class OrvReceivablesApi;
class PeriodButton;
struct Services;
template<class T> class AsyncView;

// The managers panel's second line: the server's commission note, nothing when a row has an amount,
// else the note that there is no commission.
QString managementCommissionNote(const ManagementReport &report);

// The management report: sales against receipts of a period, the days sales outstanding with its
// basis, and the breakdowns by manager, customer and payment method, with the server's export.
class ManagementReportView final : public QWidget
{
    Q_OBJECT
public:
    ManagementReportView(OrvReceivablesApi *api, const KitEnv &env, QDate today, QWidget *parent = nullptr);

    // The period in force: the chosen one, else this month up to today. A preset (this month, this
    // week, today) stays relative to the firm's day and moves with it at the firm's midnight; a range
    // the user gave stays.
    Period period() const;
    void setPeriod(const Period &period);
    QDate start() const;
    QDate end() const;
    // Loads the same period again, keeping the shown answer until the new one arrives.
    QCoro::Task<> reload();

    AsyncView<ManagementReport> *view() const { return m_view; }
    // The body of one answer: the figures, the three breakdowns and the notes.
    static QWidget *buildBody(const ManagementReport &report);
    PeriodButton *periodButton() const { return m_periodButton; }
    ExportButtons *exports() const { return m_exports; }

private:
    void dayChanged();

    OrvReceivablesApi *m_api;
    KitEnv m_env;
    QDate m_today;
    std::optional<Period> m_period;
    PeriodButton *m_periodButton;
    ExportButtons *m_exports;
    AsyncView<ManagementReport> *m_view;
};

// The management report on a page of its own, opened from the receivables menu.
class ManagementReportScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit ManagementReportScreen(Services &services, QWidget *parent = nullptr);
    ManagementReportView *view() const { return m_view; }

private:
    ManagementReportView *m_view;
};

} // namespace orv
