#pragma once

#include "api/models/accountant.h"
#include "api/models/payroll.h"
#include "screens/payroll/payroll_rules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <exception>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class InfoBanner;
class KeyedWrite;
class MoneyField;
struct Services;

// How an employee's salary is computed now, a change waiting for a decision, and an editor that sends
// a change request (never the change itself) as a keyed write: a resend after a lost answer reuses
// the key, so the request cannot be filed twice.
class SalarySettingsPanel final : public QWidget
{
    Q_OBJECT
public:
    SalarySettingsPanel(Services &services, qint64 employeeId, QWidget *parent = nullptr);

    const std::optional<SalarySettings> &settings() const { return m_settings; }
    bool isEditing() const { return m_editing; }
    bool isBusy() const;
    bool wasSent() const { return m_sent; }
    QString errorText() const { return m_error.value_or(QString()); }
    SalaryType chosenType() const { return m_type; }
    QString fieldText() const;
    void setFieldText(const QString &text);
    // The keyed write of the request: it alone holds the key.
    const KeyedWrite &keyedWrite() const;

    QCoro::Task<> load();
    void startEdit();
    void chooseType(SalaryType type);
    void save();
    void closeEditor();
    // The value the field holds for the chosen type, or none.
    std::optional<DecimalNumber> value() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run(SalaryType type, DecimalNumber value, QString payload);
    void fill();
    void render();

    Services &m_services;
    qint64 m_employeeId;
    std::optional<SalarySettings> m_settings;
    std::exception_ptr m_loadError;
    bool m_editing = false;
    bool m_sent = false;
    bool m_started = false;
    std::optional<QString> m_error;
    SalaryType m_type = SalaryType::Monthly;
    QString m_amountText;
    QString m_percentText;
    KeyedWrite *m_write;
    QVBoxLayout *m_body;
    QWidget *m_editButtonBox;
};

// The bonus page of one payroll row: a bonus, a penalty or both for the row's month, sent as a request.
class SalaryBonusScreen final : public QWidget
{
    Q_OBJECT
public:
    SalaryBonusScreen(Services &services, PayrollRow row, QWidget *parent = nullptr);

    MoneyField *bonusField() const { return m_bonus; }
    MoneyField *penaltyField() const { return m_penalty; }
    QString errorText() const;
    bool isBusy() const;
    const KeyedWrite &keyedWrite() const;
    void save();
    void cancel();

private:
    QCoro::Task<> run(std::optional<Money> bonus, std::optional<Money> penalty, QString payload);
    void sync();

    Services &m_services;
    PayrollRow m_row;
    KeyedWrite *m_write;
    MoneyField *m_bonus;
    MoneyField *m_penalty;
    InfoBanner *m_error;
    Btn *m_save;
    Btn *m_cancel;
};

} // namespace orv
