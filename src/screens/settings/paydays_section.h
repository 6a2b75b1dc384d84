/*
 * Declares a settings widget in which the stored settings and the salary, advance and switch
 * values sit in separate optionals, so each can be absent on its own.
 */
#pragma once

#include "api/models/settings_admin.h"
#include "widgets/async_view.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

class KeyedWrite;

struct Services;

// The firm's salary pay window and optional advance window; administrators edit them.
class PayDaysSection final : public QWidget
{
    Q_OBJECT

public:
    explicit PayDaysSection(Services &services, QWidget *parent = nullptr);

    AsyncView<AccountingSettings> *view() const { return m_view; }
    PayWindow shownSalary() const;
    bool advanceOn() const;
    PayWindow shownAdvance() const;
    bool isChanged() const;
    bool isBusy() const { return m_busy; }
    void editSalary(PayWindow w);
    void editAdvance(PayWindow w);
    void setAdvanceOn(bool on);
    // The patch a save sends.
    SettingsPatch patch() const;
    void save();

private:
    // The patch comes by value, so the coroutine frame owns it across suspensions; a reference
    // could dangle once save has returned.
    QCoro::Task<> runSave(SettingsPatch patch);
    QWidget *build(const AccountingSettings &settings);
    QWidget *windowEditor(const PayWindow &window, bool enabled, const QString &prefix, bool salary);
    void render();

    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    AsyncView<AccountingSettings> *m_view;
    std::optional<AccountingSettings> m_stored;
    std::optional<PayWindow> m_salary;
    std::optional<PayWindow> m_advance;
    std::optional<bool> m_advanceSwitch;
    bool m_busy = false;
    // The pointer turns null by itself when the widget is destroyed, so test it before use.
    QPointer<QWidget> m_holder;
};

} // namespace orv
