#pragma once

#include "api/models/accounts.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace orv {

class FlowLayout;

// One account of an AccountPicker: 200 wide, an icon (point of sale or bank), the name and the balance
// line; selected cards are light blue with an accent border, the change animated over 120 ms. Key
// "account-" + the account's key ("account-cashbox:3").
class AccountCard final : public QWidget
{
    Q_OBJECT
public:
    AccountCard(Account account, bool selected, bool error, std::function<void(const Account &)> onPick,
                QWidget *parent = nullptr);

    static constexpr int kWidth = 200;

    // The second line: "shift closed" for a cashbox without an open shift, "—" for a hidden balance,
    // else the balance and its currency.
    static QString balanceLine(const Account &account);
    static bool shiftClosed(const Account &account);

    const Account &account() const { return m_account; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setError(bool error);
    bool hasError() const { return m_error; }
    // The border colour and width now drawn (after the animation).
    QColor borderColor() const;
    qreal borderWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Account m_account;
    bool m_selected;
    bool m_error;
    qreal m_amount;
    std::function<void(const Account &)> m_onPick;
    QVariantAnimation *m_fade;
};

// A wrapping row of account cards in list order. Selected means the same account type and id as the
// selected reference. Every card can be picked, also a cashbox whose shift is closed: what that choice
// means is the form's business. The owner keeps the selection and calls setSelected after onPick.
// Under the cards, a till whose balance a card shows and whose difference still waits for approval has
// that difference named on a line of its own (key "account-pending-" + the account's key), read whole.
class AccountPicker final : public QWidget
{
    Q_OBJECT
public:
    AccountPicker(std::vector<Account> accounts, std::optional<AccountRef> selected,
                  std::function<void(const Account &)> onPick, bool error = false, QWidget *parent = nullptr);

    void setAccounts(std::vector<Account> accounts);
    void setSelected(const std::optional<AccountRef> &selected);
    void setError(bool error);
    const std::optional<AccountRef> &selected() const { return m_selected; }
    const std::vector<AccountCard *> &cards() const { return m_cards; }
    AccountCard *card(const AccountRef &ref) const;
    // The line naming a till's waiting difference as shown; empty when none is shown.
    QString pendingLine(const AccountRef &ref) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void rebuild();

    std::vector<Account> m_accounts;
    std::optional<AccountRef> m_selected;
    std::function<void(const Account &)> m_onPick;
    bool m_error;
    QWidget *m_cardsBox;
    FlowLayout *m_flow;
    std::vector<AccountCard *> m_cards;
    std::vector<QWidget *> m_pending;
};

} // namespace orv
