#pragma once

#include "api/models/referral.h"
#include "screens/referral/referral_rules.h"
#include "screens/write_dialog.h"
#include "widgets/async_view.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace orv {

class Btn;
class DateField;
class FieldBox;
class InfoBanner;
class KeyedWrite;
class MoneyField;
class PlainLabel;
template<class T> class SelectField;
struct Services;

// The new-policy dialog. It sends the policy itself, once at a time, and closes only when the server
// took it: a refusal or a lost answer keeps the dialog and everything typed in it. Nothing closes it
// while the policy is being sent.
class PolicyDialog final : public WriteDialog
{
    Q_OBJECT
public:
    PolicyDialog(QWidget *context, Services &services);

    PolicyForm form() const;
    void setMode(ReferralMode mode);
    // Checks the form and, when it passes, sends the policy.
    void save();
    bool isSending() const;
    // The policy the server created, once it did.
    const std::optional<ReferralPolicyModel> &created() const { return m_created; }

    QLineEdit *nameField() const { return m_name; }
    MoneyField *fixedField() const { return m_fixed; }
    QLineEdit *rateField() const { return m_rate; }
    MoneyField *bonusField() const { return m_bonus; }
    MoneyField *capField() const { return m_cap; }
    QLineEdit *validityField() const { return m_validity; }
    FieldBox *nameBox() const { return m_nameBox; }
    // The value field's box of the chosen mode; null in the mode none.
    FieldBox *valueBox() const;
    QString errorText() const;

private:
    QCoro::Task<> send(ReferralPolicyDraft draft);
    void showMode();
    void showErrors();

    Services &m_services;
    ReferralMode m_mode = ReferralMode::FixedAmount;
    QString m_eligibility = QStringLiteral("first_paid_delivered_order");
    QString m_existing = QStringLiteral("new_only");
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    std::optional<QString> m_nameError;
    std::optional<QString> m_valueError;
    std::optional<ReferralPolicyModel> m_created;

    QLineEdit *m_name;
    FieldBox *m_nameBox;
    PlainLabel *m_modeHint;
    MoneyField *m_fixed;
    FieldBox *m_fixedBox;
    QLineEdit *m_rate;
    FieldBox *m_rateBox;
    MoneyField *m_bonus;
    FieldBox *m_bonusBox;
    QWidget *m_rest;
    MoneyField *m_cap;
    QCheckBox *m_proRata;
    QCheckBox *m_stack;
    QLineEdit *m_validity;
    InfoBanner *m_error;
    Btn *m_save;
};

// The referral policies: the one in force, every policy with its state, a new policy, activate and
// archive. Every change goes to the server and the list is read again.
class PolicyTabView final : public QWidget
{
    Q_OBJECT
public:
    explicit PolicyTabView(Services &services, QWidget *parent = nullptr);
    ~PolicyTabView() override;

    AsyncView<std::vector<ReferralPolicyModel>> *view() const { return m_view; }
    int reloadCounter() const { return m_reload; }
    bool isBusy() const { return m_busy; }

    void create();
    void activate(const ReferralPolicyModel &policy);
    void archive(const ReferralPolicyModel &policy);

private:
    QWidget *build(const std::vector<ReferralPolicyModel> &policies);
    void reloadList();
    QCoro::Task<> runCreate();
    QCoro::Task<> runActivate(ReferralPolicyModel policy);
    QCoro::Task<> runArchive(ReferralPolicyModel policy);

    Services &m_services;
    int m_reload = 0;
    bool m_busy = false;
    // Activate and archive, one at a time.
    KeyedWrite *m_write;
    AsyncView<std::vector<ReferralPolicyModel>> *m_view;
};

} // namespace orv
