#pragma once

#include "api/models/settings_admin.h"
#include "widgets/async_view.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;

namespace orv {

class KeyedWrite;

struct Services;

// Which accounting roles may not sign in through the web: a chip per offered role, the summary, the
// accountant-and-cashier preset and the save of the working set (sorted).
class WebEntryCard final : public QWidget
{
    Q_OBJECT

public:
    explicit WebEntryCard(Services &services, QWidget *parent = nullptr);

    // The local edit when there is one, else the stored roles.
    QStringList working() const;
    bool isDirty() const;
    bool isBusy() const { return m_busy; }
    AsyncView<AccountingSettings> *view() const { return m_view; }
    void toggle(const QString &code);
    void preset();
    void save();

private:
    QCoro::Task<> runSave(QStringList set);
    QWidget *build(const AccountingSettings &settings);
    void render();

    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    AsyncView<AccountingSettings> *m_view;
    std::optional<AccountingSettings> m_stored;
    std::optional<QStringList> m_edit;
    bool m_busy = false;
    QPointer<QWidget> m_holder;
};

} // namespace orv
