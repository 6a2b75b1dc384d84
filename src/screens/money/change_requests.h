#pragma once

#include "api/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

template<class T> class AsyncView;
struct Services;

// The entity text of one change request: the money entry's number, amount and comment, or the stock
// movement's material and quantity.
QString changeRequestEntity(const Json &request);

// The requests to edit or delete posted entries, by state (pending first); deciding is done elsewhere.
// A money entry's row opens its detail page; the list reloads when that page closes.
class EntryChangesScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit EntryChangesScreen(Services &services, QWidget *parent = nullptr);
    ~EntryChangesScreen() override;

    // The chosen tab's status; none for "all".
    const std::optional<QString> &status() const { return m_status; }
    void setStatus(std::optional<QString> status);
    AsyncView<std::vector<Json>> *view() const { return m_view; }
    void openEntry(qint64 id);

private:
    QWidget *build(const std::vector<Json> &rows);
    QCoro::Task<> runOpen(qint64 id);

    Services &m_services;
    std::optional<QString> m_status = QStringLiteral("pending");
    AsyncView<std::vector<Json>> *m_view;
};

} // namespace orv
