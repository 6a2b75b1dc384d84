#pragma once

#include "api/models/period_close.h"
#include "screens/close/close_rules.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace orv {

template<class T> class AsyncView;
class Btn;
class DateField;
class IconBtn;
class InfoBanner;
class KeyedWrite;
class MoneyField;
class PlainLabel;
class ShellController;
class TextLine;
struct Services;

// The day tab of the period close: one business day's cashboxes, bank accounts and checks, the bank
// balances the user reads in the banks' own systems, and the close (or re-close) with a comment and
// the acknowledgement of the warnings.
class DayCloseView final : public QWidget
{
    Q_OBJECT
public:
    DayCloseView(Services &services, ShellController *shell, std::optional<QDate> initial,
                 std::function<void(const QDate &)> onDate, QWidget *parent = nullptr);
    ~DayCloseView() override;

    const QDate &date() const { return m_date; }
    AsyncView<DayClose> *view() const { return m_view; }
    QCoro::Task<> reload();
    void setDate(const QDate &date);
    // A new initial date from the parent: followed when it differs from the previous one and the shown one.
    void setInitial(std::optional<QDate> initial);

    // The form's state, as the user set it.
    void setObserved(qint64 bankId, const QString &text);
    void setComment(const QString &text);
    void setAcknowledged(bool ack);
    bool isBusy() const;
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<std::vector<PeriodCheck>> &refusalChecks() const { return m_refusal; }
    // The checks the panel lists now (the server's and the client's).
    std::vector<PeriodCheck> listedChecks() const;
    bool warningsPresent() const;
    bool canSubmit() const;
    const KeyedWrite &write() const { return *m_write; }
    // Presses the close button.
    void close();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildDay(const DayClose &day);
    QWidget *buildDateBar();
    void refreshDerived();
    void openCheck(const PeriodCheck &check);
    QCoro::Task<> runClose();
    // The close as it would be sent now, in its text form (the write's payload).
    QString closePayload(const DayClose &day) const;
    QDate today() const;
    void rebuildDateBar();
    const DayClose *day() const;
    // The cash and bank panels side by side on a wide page, one over the other on a narrow one.
    void placePanels();

    Services &m_services;
    QPointer<ShellController> m_shell;
    std::function<void(const QDate &)> m_onDate;
    std::optional<QDate> m_initial;
    QDate m_date;
    std::map<qint64, QString> m_observed;
    QString m_comment;
    bool m_ack = false;
    std::optional<QString> m_error;
    std::optional<std::vector<PeriodCheck>> m_refusal;
    KeyedWrite *m_write;

    QVBoxLayout *m_barSlot = nullptr;
    QWidget *m_bar = nullptr;
    AsyncView<DayClose> *m_view = nullptr;
    // Parts of the shown day that follow the typing.
    QPointer<QVBoxLayout> m_checksSlot;
    QPointer<QWidget> m_checks;
    QPointer<QBoxLayout> m_panels;
    QMargins m_sideMargins;
    std::map<qint64, QPointer<PlainLabel>> m_observedLines;
    std::map<qint64, QPointer<MoneyField>> m_observedFields;
    QPointer<QWidget> m_ackBox;
    QPointer<QCheckBox> m_ackCheck;
    QPointer<TextLine> m_commentHint;
    QPointer<QPlainTextEdit> m_commentEdit;
    QPointer<InfoBanner> m_errorBanner;
    QPointer<Btn> m_closeButton;
};

} // namespace orv
