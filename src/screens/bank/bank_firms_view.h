#pragma once

#include "api/json.h"
#include "widgets/kit_env.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orv {

class OrvApi;

// The firms tab of the bank section: for a period, per firm, the money that arrived on its bank
// accounts according to the statement lines, how much of it is matched and confirmed, how much is not,
// and how much went out, with the same figures per account. A firm with unconfirmed lines offers a
// button that leads to the matching tab. Only the newest request's answer is shown.
class BankFirmsView final : public QWidget
{
    Q_OBJECT
public:
    BankFirmsView(OrvApi *api, const KitEnv &env, std::function<void()> onOpen, QWidget *parent = nullptr);
    ~BankFirmsView() override;

    const std::optional<QDate> &from() const { return m_from; }
    const std::optional<QDate> &to() const { return m_to; }
    const Json &firms() const { return m_firms; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }

    // The preset buttons ("today", "month", "year") and the date buttons.
    void preset(const QString &code);
    void setFrom(const QDate &day);
    void setTo(const QDate &day);
    void reload();

Q_SIGNALS:
    // After every change of what is shown.
    void rendered();

private:
    void pick(bool start);
    void rebuild();
    QWidget *firmCard(const Json &firm);

    OrvApi *m_api;
    KitEnv m_env;
    std::function<void()> m_onOpen;
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
    Json m_firms = Json::array();
    bool m_loading = false;
    bool m_error = false;
    LoadRunner m_loads{this};
    QVBoxLayout *m_column;
};

} // namespace orv
