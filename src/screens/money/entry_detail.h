#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"
#include "shell/page_stack.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace orv {

class Btn;
class DateField;
class KeyedWrite;
class MoneyField;
class PlainLabel;
class SelectFieldBase;
struct Capabilities;
struct MoneyRecord;
struct Services;
template<class T> class AsyncView;

// Which corrections a record offers a user, worked out anew from the record and the capabilities.
struct DetailActions
{
    bool setMethod = false;
    bool refund = false;
    bool storno = false;
    bool voidAdvance = false;
    bool askDelete = false;
    bool askEdit = false;
    // The storno the record qualifies for that the server says it refuses as the record stands (a
    // posted refund, a supplier's refund, a matched bank line): the refusal's code. The page shows the
    // storno disabled with the refusal's words instead of letting the user type a reason for nothing.
    std::optional<QString> stornoBlocked;
    // The same for voiding the advance the entry paid (withheld from a salary, partly returned).
    std::optional<QString> voidBlocked;

    static DetailActions of(const MoneyRecord &record, const Capabilities &caps);
};

// An edit request's new amount as the amount fields read it ("1 500,50" is 1 500.50); none for a
// text that is no amount or not above zero.
std::optional<Money> editRequestAmount(const QString &text);

// The name a record's cash order is saved under: the order's kind in the interface language and the
// record's number ("kirim-orderi-K-100045.pdf"), so an order saved in two languages gets two names.
QString receiptFileName(const MoneyRecord &record);

// The page of one money entry: the record, its banners, allocations and history, and the corrections
// the server allows for it (storno, refund, voiding an advance, the payment method, the cash order as
// PDF, edit and delete requests). Leaving the page reports whether anything changed (true) or not.
class MoneyDetailScreen final : public QWidget, public PagePopGuard
{
    Q_OBJECT
public:
    MoneyDetailScreen(Services &services, qint64 id, QWidget *parent = nullptr);
    ~MoneyDetailScreen() override;

    qint64 recordId() const { return m_id; }
    bool changed() const { return m_changed; }
    bool isBusy() const;
    // The record now shown, or null.
    const MoneyRecord *record() const;
    AsyncView<MoneyRecord> *view() const { return m_view; }
    const std::optional<QString> &requestAction() const { return m_action; }
    const std::optional<QString> &requestError() const { return m_requestError; }

    // Every way of leaving goes through here: the page closes itself with the changed flag.
    bool mayPop() override;
    void leave();

    void storno();
    void voidAdvance();
    void refund();
    void setMethod(PayMethod method);
    void receipt();
    void openRequest(const QString &action);
    void closeRequest();
    void sendRequest();

Q_SIGNALS:
    // After any correction or request finished (successfully or not) and the page settled.
    void actionFinished();

private:
    QWidget *build(const MoneyRecord &record);
    void fill(QWidget *holder, const MoneyRecord &record);
    QWidget *requestPanel(const MoneyRecord &record);
    void rebuild();
    QCoro::Task<> reload();
    QCoro::Task<> runStorno(MoneyRecord record);
    QCoro::Task<> runVoidAdvance(qint64 advanceId);
    QCoro::Task<> runRefund(MoneyRecord record);
    QCoro::Task<> runSetMethod(PayMethod method);
    QCoro::Task<> runReceipt(MoneyRecord record);
    QCoro::Task<> runRequest(QString action, qint64 id, std::optional<Json> payload, QString reason);
    void setBusy(bool busy);

    Services &m_services;
    qint64 m_id;
    AsyncView<MoneyRecord> *m_view;
    QPointer<QWidget> m_holder;
    bool m_changed = false;
    bool m_busy = false;
    // The corrections that move money (storno, voiding an advance): one key until a definite answer.
    KeyedWrite *m_write;
    std::optional<QString> m_action;
    QString m_reasonText;
    QString m_amountText;
    QString m_commentText;
    std::optional<QDateTime> m_initialTime;
    std::optional<QDateTime> m_chosenTime;
    std::optional<QString> m_requestError;
    // The words of a storno or an advance's void whose answer was lost: the entry may be corrected
    // already, and the page says so until a send settles it.
    QString m_endText;
};

} // namespace orv
