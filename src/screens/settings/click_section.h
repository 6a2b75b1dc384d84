#pragma once

#include "api/api_error.h"
#include "api/models/settings_admin.h"
#include "widgets/async_view.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace orv {

class KeyedWrite;

struct Services;

// The firm's connection to the Click payment service. The secret key is write-only: the field starts
// empty and a save with it empty keeps the stored key.
class ClickSection final : public QWidget
{
    Q_OBJECT

public:
    explicit ClickSection(Services &services, QWidget *parent = nullptr);

    AsyncView<AccountingSettings> *view() const { return m_view; }
    QLineEdit *field(const QString &key) const;
    const std::optional<qint64> &bankChoice() const { return m_bank; }
    void chooseBank(qint64 id) { m_bank = id; }
    const FieldErrors &fieldErrors() const { return m_errors; }
    bool isBusy() const { return m_busy; }
    // The patch a save of the current form sends.
    ClickSettingsPatch patch(bool clearSecret) const;
    void save(bool clearSecret = false);

private:
    QCoro::Task<> runSave(SettingsPatch patch, bool clearSecret);
    QWidget *build(const AccountingSettings &settings);
    void collect();
    void render();

    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    AsyncView<AccountingSettings> *m_view;
    std::optional<AccountingSettings> m_stored;
    QString m_merchant;
    QString m_service;
    QString m_merchantUser;
    QString m_returnUrl;
    QString m_secret;
    std::optional<qint64> m_bank;
    bool m_filled = false;
    bool m_busy = false;
    FieldErrors m_errors;
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_holder;
};

} // namespace orv
