#pragma once

#include "api/models/period_close.h"
#include "screens/close/close_rules.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QPlainTextEdit;
class QVBoxLayout;

namespace orv {

class YearStepper;

template<class T> class AsyncView;
class Btn;
class InfoBanner;
class KeyedWrite;
class OrvApi;
class ShellController;
class TextLine;
struct Services;

// The checks of one open month and, for users with the right, the form that locks it.
class MonthChecklistView final : public QWidget
{
    Q_OBJECT
public:
    MonthChecklistView(Services &services, PeriodMonth month, bool canLock, ShellController *shell,
                       std::function<void()> onLocked, QWidget *parent = nullptr);
    ~MonthChecklistView() override;

    const PeriodMonth &month() const { return m_month; }
    AsyncView<MonthChecklist> *view() const { return m_view; }
    void setReason(const QString &text);
    void setAcknowledged(bool ack);
    bool warningsPresent() const;
    bool canSubmit() const;
    bool isBusy() const;
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<std::vector<PeriodCheck>> &refusalChecks() const { return m_refusal; }
    const KeyedWrite &write() const { return *m_write; }
    // Presses the lock button (asks first).
    void lock();
    // Locks without the question (the question's yes).
    QCoro::Task<> lockConfirmed();

private:
    QWidget *build(const MonthChecklist &list);
    void refreshDerived();
    void openCheck(const PeriodCheck &check);
    QCoro::Task<> runLock();

    Services &m_services;
    PeriodMonth m_month;
    bool m_canLock;
    QPointer<ShellController> m_shell;
    std::function<void()> m_onLocked;
    AsyncView<MonthChecklist> *m_view;
    QString m_reason;
    bool m_ack = false;
    std::optional<QString> m_error;
    std::optional<std::vector<PeriodCheck>> m_refusal;
    KeyedWrite *m_write;
    QPointer<QVBoxLayout> m_checksSlot;
    QPointer<QWidget> m_checks;
    QPointer<QCheckBox> m_ackCheck;
    QPointer<TextLine> m_reasonHint;
    QPointer<QPlainTextEdit> m_reasonEdit;
    QPointer<InfoBanner> m_errorBanner;
    QPointer<Btn> m_lockButton;
};

// The unlock request of one locked month: the months it reopens and a reason. Accepted after a
// success or a request queued for approval; after an unclear send the reason stays as it was sent.
class UnlockDialog final : public OrvDialog
{
    Q_OBJECT
public:
    UnlockDialog(QWidget *context, Services &services, int year, int month, QStringList impact);

    QPlainTextEdit *reasonField() const { return m_reason; }
    const KeyedWrite &write() const { return *m_write; }
    QString errorText() const;
    bool isBusy() const;
    // The queued request when the server sent it to a second person.
    const std::optional<qint64> &approvalId() const { return m_approvalId; }
    void send();

private:
    QCoro::Task<> runSend();
    void refresh();

    OrvApi *m_api;
    int m_year;
    int m_month;
    KeyedWrite *m_write;
    std::optional<qint64> m_approvalId;
    QPlainTextEdit *m_reason;
    TextLine *m_error;
    Btn *m_cancel;
    Btn *m_send;
    std::function<void()> m_onPending;

    friend class MonthLockView;
};

// The months tab of the period close: one year's months with their lock state, the locked-until date,
// a pending unlock request, a month's checklist and lock form, and the unlock request.
class MonthLockView final : public QWidget
{
    Q_OBJECT
public:
    MonthLockView(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~MonthLockView() override;

    int year() const { return m_year; }
    void setYear(int year);
    YearStepper *stepper() const { return m_stepper; }
    const std::optional<QString> &selected() const { return m_selected; }
    // Selects an open month, or clears the selection when it is the selected one.
    void toggle(const QString &key);
    AsyncView<PeriodYear> *view() const { return m_view; }
    MonthChecklistView *checklist() const { return m_checklist; }
    QCoro::Task<> reload();
    int columns() const { return m_columns; }
    void requestUnlock(int year, int month);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildYear(const PeriodYear &year);
    void fillCards();
    void syncChecklist();
    bool canLock() const;
    QCoro::Task<> runUnlock(int year, int month);
    QCoro::Task<> afterLock();

    Services &m_services;
    QPointer<ShellController> m_shell;
    int m_year;
    // Whether the year shown is the user's choice (a step, or the page read at the firm's new year).
    bool m_yearChosen = false;
    YearStepper *m_stepper = nullptr;
    std::optional<QString> m_selected;
    int m_columns = 0;
    QVBoxLayout *m_barSlot = nullptr;
    QWidget *m_bar = nullptr;
    AsyncView<PeriodYear> *m_view;
    QPointer<QWidget> m_cardsHost;
    QVBoxLayout *m_checklistSlot;
    QPointer<MonthChecklistView> m_checklist;
};

} // namespace orv
