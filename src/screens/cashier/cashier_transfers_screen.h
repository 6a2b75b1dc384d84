#pragma once

#include "api/json.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class IconBtn;
class KeyedWrite;
class PlainLabel;
class StatusPill;
struct Services;

// Sends money from a bank account to a cashier's card and lists the transfers with their state; the
// money counts in the cash desk once the cashier accepts it.
class CashierTransfersScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit CashierTransfersScreen(Services &services, QWidget *parent = nullptr);
    ~CashierTransfersScreen() override;

    // An amount of the list (a number or a numeric text): whole soʻm, halves away from zero, grouped by
    // three with plain spaces ("1 500 001").
    static QString amountText(const Json &value);
    // An ISO date-time as local dd.MM.yyyy HH:mm, "—" when it does not read.
    static QString timeText(const Json &value);

    // The screen's one write, made on first use (none without a session). It keeps the key over a
    // refusal and a phone wait and makes a new one once a send is accepted or the user starts a new
    // transfer.
    KeyedWrite *write();
    const std::vector<std::pair<QString, QString>> &sources() const { return m_sources; }
    const std::optional<QString> &source() const { return m_source; }
    const std::optional<QString> &notice() const { return m_notice; }
    const std::vector<Json> &transfers() const { return m_transfers; }
    qint64 pending() const { return m_pending; }
    bool isLoading() const { return m_loading; }
    bool isSending() const { return m_sending; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *commentField() const { return m_comment; }

    void chooseSource(const QString &key);
    void reload();
    void send();
    // A transfer that waits for the owner's phone keeps its fields under its key: only that request goes
    // again. The user leaves it waiting and starts another, which takes a new key ("ct-new").
    void startNew();

Q_SIGNALS:
    // A load or a send finished and the screen shows its outcome.
    void settled();

private:
    QCoro::Task<> init();
    QCoro::Task<> load();
    QCoro::Task<> runSend(QString from, qint64 amount, QString comment);
    void render();
    // The send form alone: its fields, buttons and notice.
    void renderForm();
    QWidget *table() const;

    Services &m_services;
    std::vector<std::pair<QString, QString>> m_sources;
    std::optional<QString> m_source;
    std::vector<Json> m_transfers;
    qint64 m_pending = 0;
    bool m_loading = true;
    bool m_sending = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_notice;
    KeyedWrite *m_write = nullptr;
    LoadRunner m_loads{this};

    QComboBox *m_from;
    QLineEdit *m_amount;
    QLineEdit *m_comment;
    Btn *m_send;
    Btn *m_new;
    PlainLabel *m_noticeLine;
    StatusPill *m_pendingPill;
    QVBoxLayout *m_listColumn;
    QWidget *m_listContent = nullptr;
};

} // namespace orv
