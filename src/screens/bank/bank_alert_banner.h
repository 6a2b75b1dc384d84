#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace orv {

class OrvApi;
struct BankAlert;

// The red strip that says a bank account's statement balance differs from the books: the first active
// alert's difference, up to three detail lines and how many more there are. It loads the alerts once,
// after it is first shown; nothing is shown while there is no active alert or when they cannot be read.
class BankAlertBanner final : public QWidget
{
    Q_OBJECT
public:
    // onOpen, when given, adds the button that leads to the bank section.
    BankAlertBanner(OrvApi *api, QDate today, std::function<void()> onOpen = {}, QWidget *parent = nullptr);
    ~BankAlertBanner() override;

    const std::vector<BankAlert> &active() const { return m_active; }
    bool isLoaded() const { return m_loaded; }

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    void rebuild();

    OrvApi *m_api;
    QDate m_today;
    std::function<void()> m_onOpen;
    std::vector<BankAlert> m_active;
    bool m_loaded = false;
    QVBoxLayout *m_column;
};

} // namespace orv
