#pragma once

#include "api/models/notifications.h"
#include "widgets/async_view.h"
#include "widgets/list/data_list_page.h"
#include "widgets/orv_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class InfoBanner;
class KeyedWrite;
class SegmentTabsBase;
struct Services;

// The message text of one event: the stored "uz" template to edit, the server's preview of it, and
// Save for users who may manage. Nothing is sent to a customer from here.
class TemplateEditorDialog final : public OrvDialog
{
    Q_OBJECT
public:
    // `send` saves a change and tells whether the server took it; none for a user who may not manage.
    TemplateEditorDialog(QWidget *context, Services &services, CustomerNotificationPolicyModel policy,
                         QString event, std::function<QCoro::Task<bool>(Json)> send);

    QPlainTextEdit *field() const { return m_field; }
    Btn *saveButton() const { return m_save; }
    const std::vector<NotificationPreview> &previews() const { return m_previews; }
    // The text Save closed the dialog with.
    const std::optional<QString> &saved() const { return m_saved; }
    void preview();
    // Sends the text and closes once the server stored it; a failure keeps the dialog and the text.
    void save();

private:
    QCoro::Task<> runPreview(QString text);
    QCoro::Task<> runSave(QString text);
    void showPreviews();

    Services &m_services;
    QString m_event;
    QPlainTextEdit *m_field;
    InfoBanner *m_problem;
    QVBoxLayout *m_previewColumn;
    Btn *m_preview;
    Btn *m_save;
    std::function<QCoro::Task<bool>(Json)> m_send;
    bool m_previewing = false;
    std::vector<NotificationPreview> m_previews;
    std::optional<QString> m_saved;
};

// One journal message in full: its delivery, the message text and the provider's last error.
class NotificationDetailDialog final : public OrvDialog
{
    Q_OBJECT
public:
    NotificationDetailDialog(QWidget *context, const CustomerNotificationRow &row);
};

// The customer notification policy: sending on and off, pause with a reason, the daily limit, the
// channels, each event's switches and its message text. One partial change at a time goes to the
// server and the policy is read again; no control shows a value the server has not stored.
class NotifyPolicyView final : public QWidget
{
    Q_OBJECT
public:
    explicit NotifyPolicyView(Services &services, QWidget *parent = nullptr);
    ~NotifyPolicyView() override;

    AsyncView<CustomerNotificationPolicyModel> *view() const { return m_view; }
    bool isBusy() const;
    bool mayManage() const { return m_manage; }
    int reloadCounter() const { return m_reload; }

    // The controls' actions.
    void switchSending(bool on);
    void setPaused(bool on);
    void chooseLimit(qint64 limit);
    void setChannel(const QString &channel, bool on);
    void setEventFlag(const QString &event, const QString &flag, bool on);
    void editTemplate(const QString &event);
    // Sends one change; the policy is read again after a success. True when the server took it.
    QCoro::Task<bool> patch(Json change);

private:
    QWidget *build(const CustomerNotificationPolicyModel &policy);
    void setBusy(bool busy);
    QCoro::Task<> runPause();
    QCoro::Task<> runTemplate(QString event);

    Services &m_services;
    bool m_manage;
    // One change at a time: a second one while it runs is not sent.
    KeyedWrite *m_write;
    int m_reload = 0;
    AsyncView<CustomerNotificationPolicyModel> *m_view;
};

// The journal of messages queued for customers, with their delivery state and a retry.
class NotifyJournalView final : public QWidget
{
    Q_OBJECT
public:
    explicit NotifyJournalView(Services &services, QWidget *parent = nullptr);
    ~NotifyJournalView() override;

    DataListPage<CustomerNotificationRow> *list() const { return m_list; }
    bool mayManage() const { return m_manage; }
    bool isRetrying() const { return m_retrying; }
    void openDetail(const CustomerNotificationRow &row);
    void retry(const CustomerNotificationRow &row);

private:
    std::vector<Col<CustomerNotificationRow>> columns();
    QCoro::Task<> runRetry(qint64 id);
    QCoro::Task<> runDetail(CustomerNotificationRow row);

    Services &m_services;
    bool m_manage;
    KeyedWrite *m_retryWrite;
    bool m_retrying = false;
    DataListController m_controller;
    DataListPage<CustomerNotificationRow> *m_list;
};

// The notifications tab: the policy and the journal as two sub-tabs; each starts afresh when chosen.
class NotifyTabView final : public QWidget
{
    Q_OBJECT
public:
    explicit NotifyTabView(Services &services, QWidget *parent = nullptr);
    ~NotifyTabView() override;

    // 0 the policy, 1 the journal.
    int subTab() const { return m_sub; }
    void chooseSubTab(int index);
    QWidget *subView() const { return m_view; }

private:
    Services &m_services;
    int m_sub = 0;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_tabs;
    QPointer<QWidget> m_view;
};

} // namespace orv
