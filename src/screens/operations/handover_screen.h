#pragma once

#include "api/models/cash_handovers.h"
#include "screens/operations/handover_rules.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

class KeyedWrite;

class Btn;
class PackPage;
class InfoBanner;
class ShellController;
struct Services;

// The cash handovers page: customer cash that employees took by hand, the pending handovers first,
// who holds how much, and the three writes (record, accept into a cashbox, reject with a reason).
class CashHandoversScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit CashHandoversScreen(Services &services, QWidget *parent = nullptr);
    ~CashHandoversScreen() override;

    DataListPage<CashHandover> *list() const { return m_list; }
    PackPage *page() const { return m_page; }
    InfoBanner *policyBanner() const { return m_policy; }
    // The policy and the acceptance right in force: the last answer's meta, else the capabilities.
    QString effectivePolicy() const;
    bool effectiveCanAccept() const;

    void record();
    void accept(const CashHandover &handover);
    void reject(const CashHandover &handover);

private:
    QCoro::Task<> runRecord();
    QCoro::Task<> runAccept(CashHandover handover);
    QCoro::Task<> runReject(CashHandover handover);
    std::vector<Col<CashHandover>> columns(const DataListPage<CashHandover>::PageRef &page);
    QWidget *summary(const Paged<CashHandover> *page) const;
    QWidget *rowActions(const CashHandover &handover);
    // Keeps the overrides of an answer that carries them.
    void takeMeta(const Json &meta);

    Services &m_services;
    // The rejections of this page: one key per handover and reason until a definite answer.
    KeyedWrite *m_rejects = nullptr;
    DataListController m_controller;
    std::optional<QString> m_policyOverride;
    std::optional<bool> m_canAcceptOverride;
    PackPage *m_page = nullptr;
    InfoBanner *m_policy = nullptr;
    DataListPage<CashHandover> *m_list = nullptr;
};

// The page the pack's entry points push (the shell controller is not needed here).
QWidget *makeCashHandoversScreen(Services &services, ShellController *shell);

} // namespace orv
