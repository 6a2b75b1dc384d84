#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orv {

class DayCloseView;
class MonthLockView;
class ShellController;
struct Services;

// The period close (section "close"): the day tab closes business days, the months tab locks months
// and asks for unlocks. It takes the section's one-shot filter {tab, date} and answers F5.
class CloseScreen final : public QWidget
{
    Q_OBJECT
public:
    CloseScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~CloseScreen() override;

    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    const std::optional<QDate> &rememberedDate() const { return m_remembered; }
    DayCloseView *dayView() const;
    MonthLockView *monthView() const;
    void refresh();
    // Takes the shell's filter for this section when this section is on screen.
    void onShell();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void registerActions();
    QCoro::Task<> readLockDate();

    Services &m_services;
    QPointer<ShellController> m_shell;
    QString m_tab = QStringLiteral("day");
    std::optional<QDate> m_remembered;
    QVBoxLayout *m_column;
    QWidget *m_head = nullptr;
    QWidget *m_body = nullptr;
    QPointer<DayCloseView> m_day;
    QPointer<MonthLockView> m_months;
    bool m_started = false;
};

} // namespace orv
