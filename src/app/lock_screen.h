#pragma once

#include "app/auth_frame.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace orv {

class PinDots;
class KitButton;
struct UnlockResult;

// The screen of the stage locked: a six-digit PIN pad that also takes the keyboard and submits by
// itself at the sixth digit, the server's wrong-PIN and block answers with a second-by-second
// countdown, and the ways out (forgotten PIN, another user). The server counts attempts and blocks;
// the screen only counts down a block it was told about.
class LockScreen final : public StageScreen
{
    Q_OBJECT
public:
    static constexpr int kPinLength = 6;
    static constexpr qint64 kDefaultBlockSeconds = 900;

    explicit LockScreen(Services &services, QWidget *parent = nullptr);
    ~LockScreen() override;

    const QString &pin() const { return m_pin; }
    const std::optional<QString> &error() const { return m_error; }
    bool isChecking() const { return m_checking; }
    bool isBlocked() const;
    // The status line as shown.
    QString statusText() const;
    QLineEdit *hiddenInput() const { return m_input; }
    QTimer *tickTimer() const { return m_tick; }

    // The pad's keys.
    void addDigit(int digit);
    void backspace();
    QCoro::Task<> submit();
    // The 1 s tick: moves the countdown and ends a block that ran out.
    void tick();

    // "mm:ss" of a block with that many seconds left; minutes have at least two digits.
    static QString countdownText(qint64 secondsLeft);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setPin(const QString &value, bool fromPad = false);
    void syncInput();
    void apply(const UnlockResult &result);
    void render();

    QString m_pin;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_blockEnd;
    bool m_checking = false;

    QLineEdit *m_input;
    PinDots *m_dots;
    QLabel *m_status;
    QList<KitButton *> m_digitKeys;
    QTimer *m_tick;
};

} // namespace orv
