/*
 * Takes a PIN from the pad or the keyboard and asks the session to unlock with it. Both ways of
 * entry meet in setPin(), which keeps m_pin as the master copy and starts submit() when the PIN is
 * full. submit() awaits the session, apply() turns the answer into an error text or the end of a
 * block, and render() derives the dots, the status line and the keys from these members.
 * m_checking holds off edits and further submits while an answer is awaited, and a one-second
 * timer moves the countdown.
 */
#include "app/lock_screen.h"

#include "api/api_error.h"
#include "api/models/session.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/kit_button.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_logo.h"
#include "widgets/plain_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

// Six dots, filled for the digits entered; a danger ring around each while an error shows.
class PinDots final : public QWidget
{
public:
    explicit PinDots(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("lock-dots"));
        // Six cells of 16 and five gaps of 14 make 166. The dots are painted in steps of 30, each
        // 14 wide with a margin of 1 for its ring, so the last spans 151 to 165.
        setFixedSize(6 * 16 + 5 * 14, 20);
        setAccessibleName(QStringLiteral("PIN: 0 / 6"));
    }

    void set(int filled, bool error)
    {
        // render() runs every second during a block; with unchanged values there is no repaint and
        // no new accessible name.
        if (filled == m_filled && error == m_error)
            return;
        m_filled = filled;
        m_error = error;
        // Assistive tools get the number of digits, not the digits themselves.
        setAccessibleName(QStringLiteral("PIN: %1 / 6").arg(filled));
        update();
    }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 6; ++i) {
            const QRectF box(i * 30 + 1, 3, 14, 14);
            const bool on = i < m_filled;
            // An error colours all six rings, also those of empty dots, while the fill still
            // depends on the digits entered.
            p.setPen(QPen(m_error ? Pal::danger() : (on ? Pal::accent() : Pal::line()), m_error ? 2 : 1.5));
            p.setBrush(on ? (m_error ? Pal::danger() : Pal::accent()) : Pal::white());
            p.drawEllipse(box);
        }
    }

private:
    int m_filled = 0;
    bool m_error = false;
};

namespace {

// One key of the PIN pad.
class PadKey final : public KitButton
{
public:
    PadKey(const QString &text, std::optional<AuthGlyph> glyph, QWidget *parent = nullptr)
        : KitButton(parent)
        , m_glyph(glyph)
    {
        setText(text);
        setFixedSize(72, 56);
        setCursor(Qt::PointingHandCursor);
        // Clicking a key leaves the focus in the hidden field, so pad and keyboard can be mixed
        // within one PIN.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Pressed wins over hovered, and a disabled key shows no hover.
        QColor fill = isDown() ? Pal::accentSoft() : (underMouse() && isEnabled() ? Pal::hover() : Pal::raised());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 14, 14);
        const QColor ink = isEnabled() ? Pal::ink() : Pal::faint();
        if (m_glyph) {
            paintAuthGlyph(p, *m_glyph, QRectF(box.center().x() - 12, box.center().y() - 12, 24, 24), ink);
            return;
        }
        TextStyle style = Tx::tnum(Tx::keyFigure());
        p.setFont(style.font());
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, text());
    }

private:
    std::optional<AuthGlyph> m_glyph;
};

} // namespace

LockScreen::LockScreen(Services &services, QWidget *parent)
    : StageScreen(services, 420, parent)
    , m_input(new QLineEdit(this))
    , m_dots(new PinDots)
    , m_status(new QLabel)
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("lock-screen"));
    SessionController &session = *services.session;

    // The keyboard's way in: a one-pixel field in the corner that keeps the focus.
    m_input->setObjectName(QStringLiteral("lock-input"));
    m_input->setGeometry(0, 0, 1, 1);
    m_input->setMaxLength(kPinLength);
    m_input->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_input));
    m_input->setInputMethodHints(Qt::ImhDigitsOnly);
    m_input->setContextMenuPolicy(Qt::NoContextMenu);
    m_input->setFrame(false);
    m_input->setStyleSheet(QStringLiteral("background: transparent; color: transparent; border: none;"));
    m_input->setAccessibleName(QString());
    // textEdited fires for the user's edits only. With textChanged, the setText() in syncInput()
    // would enter setPin() a second time.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString &text) { setPin(text); });
    // A full PIN is submitted without Return. The key serves to retry a PIN that was kept after a
    // failed call; with a shorter one submit() does nothing.
    connect(m_input, &QLineEdit::returnPressed, this, [this] { spawn(submit(), "unlock"); });

    QVBoxLayout *col = column();
    col->setAlignment(Qt::AlignHCenter);
    col->addWidget(new OrvLogo(48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("lock.title"), Tx::pageTitle());
    title->setObjectName(QStringLiteral("lock-title"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    // A notice from the session takes the place of the standard subtitle. It is read once, at
    // construction.
    auto *subtitle = new PlainLabel(session.notice().value_or(orv::tr("lock.subtitle")), Tx::bodyMuted());
    subtitle->setObjectName(QStringLiteral("lock-subtitle"));
    subtitle->setAlignment(Qt::AlignHCenter);
    col->addWidget(subtitle);

    if (const std::optional<UserInfo> &user = session.user()) {
        auto *chip = new QFrame;
        chip->setObjectName(QStringLiteral("lock-user"));
        chip->setStyleSheet(QStringLiteral("#lock-user { background: %1; border-radius: 18px; }").arg(Pal::raised().name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 4, 14, 4);
        row->setSpacing(Space::kM);
        auto *avatar = new QLabel(user->initials());
        avatar->setObjectName(QStringLiteral("lock-avatar"));
        // Plain text, so that characters of a name are not read as markup.
        avatar->setTextFormat(Qt::PlainText);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(28, 28);
        Tx::captionStrong().withColor(Pal::white()).applyTo(avatar);
        avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px; color: white;").arg(Pal::accent().name()));
        row->addWidget(avatar);
        row->addWidget(new PlainLabel(user->fullName, Tx::bodyStrong()));
        col->addWidget(chip, 0, Qt::AlignHCenter);
    }

    col->addSpacing(Space::kS);
    col->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_status->setObjectName(QStringLiteral("lock-status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    // A fixed height: the pad does not move when the line changes.
    m_status->setFixedHeight(40);
    col->addWidget(m_status);

    auto *pad = new QWidget;
    auto *grid = lay::grid(pad);
    grid->setHorizontalSpacing(Space::kL);
    grid->setVerticalSpacing(Space::kM);
    for (int digit = 1; digit <= 10; ++digit) {
        // Counting to 10 and taking the remainder puts 0 last. Digit 5 lands in row 1, column 1,
        // from (5 − 1) / 3 and (5 − 1) % 3, and 0 goes to the middle of the fourth row.
        const int d = digit % 10;
        auto *key = new PadKey(QString::number(d), std::nullopt);
        key->setObjectName(QStringLiteral("lock-key-") + QString::number(d));
        connect(key, &QAbstractButton::clicked, this, [this, d] { addDigit(d); });
        m_digitKeys.push_back(key);
        if (d == 0)
            grid->addWidget(key, 3, 1);
        else
            grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    // Left out of m_digitKeys, so render() does not disable it during a block.
    auto *back = new PadKey(QString(), AuthGlyph::Backspace);
    back->setObjectName(QStringLiteral("lock-key-back"));
    back->setToolTip(orv::tr("c.auth.backspace"));
    connect(back, &QAbstractButton::clicked, this, [this] { backspace(); });
    grid->addWidget(back, 3, 2);
    col->addWidget(pad, 0, Qt::AlignHCenter);

    // One under the other: side by side they are cut in every language.
    auto *ways = new QVBoxLayout;
    ways->setSpacing(0);
    SessionController *s = &session;
    auto *forgot = Btn::ghost(orv::tr("lock.forgot"), {.key = QStringLiteral("lock-forgot"), .onPressed = [s] { s->forgotPin(); }});
    auto *other = Btn::ghost(orv::tr("lock.other"), {.key = QStringLiteral("lock-other"), .onPressed = [s] { s->switchAccount(); }});
    ways->addWidget(forgot);
    ways->addWidget(other);
    col->addLayout(ways);

    auto *note = new PlainLabel(orv::tr("lock.exportNote"), Tx::caption().withColor(Pal::muted()));
    note->setObjectName(QStringLiteral("lock-note"));
    note->setAlignment(Qt::AlignHCenter);
    col->addWidget(note);
    col->addWidget(makeVersionFooter());

    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &LockScreen::tick);
    // The timer runs as long as the screen exists; tick() returns at once while no block is set.
    m_tick->start();
    focusAfterFrame(m_input);
    m_input->raise();
    render();
}

LockScreen::~LockScreen() = default;

bool LockScreen::isBlocked() const
{
    // The end itself no longer counts as blocked. A past end stays stored until tick() clears it.
    return m_blockEnd && Clock::current().now() < *m_blockEnd;
}

QString LockScreen::countdownText(qint64 secondsLeft)
{
    // A negative rest counts as zero. 65 seconds give "01:05", and minutes are not carried into
    // hours: 3600 seconds give "60:00".
    const qint64 s = std::max<qint64>(0, secondsLeft);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString LockScreen::statusText() const
{
    return m_status->text();
}

void LockScreen::tick()
{
    if (!m_blockEnd)
        return;
    // The block has run out. The end and any error go before render(), which then empties the
    // status line and enables the digits again.
    if (!isBlocked()) {
        m_blockEnd.reset();
        m_error.reset();
    }
    render();
}

void LockScreen::render()
{
    // The dots follow m_error alone, whereas the status line has a ranking: a running block hides
    // the checking text, and that hides an error.
    m_dots->set(int(m_pin.size()), m_error.has_value());
    QString text;
    QColor color = Pal::muted();
    int weight = 400;
    if (isBlocked()) {
        const qint64 left = Clock::current().now().secsTo(*m_blockEnd);
        text = orv::tr("lock.blocked", {{QStringLiteral("time"), countdownText(left)}});
        color = Pal::negativeText();
    } else if (m_checking) {
        text = orv::tr("lock.checking");
    } else if (m_error) {
        text = *m_error;
        color = Pal::negativeText();
        weight = 600;
    }
    Tx::body().withColor(color).withWeight(weight).applyTo(m_status);
    m_status->setText(text);
    // Only a block disables the digit keys. While a PIN is being checked they stay enabled and
    // addDigit() ignores them, so the pad does not flicker at each attempt.
    const bool blocked = isBlocked();
    for (KitButton *key : m_digitKeys)
        key->setEnabled(!blocked);
}

void LockScreen::syncInput()
{
    // Carries a pad edit into the hidden field, and also undoes typing that was refused: the field
    // has already changed by then and must match m_pin again.
    m_input->setText(m_pin);
    m_input->setCursorPosition(int(m_pin.size()));
}

void LockScreen::addDigit(int digit)
{
    if (m_checking || isBlocked())
        return;
    if (m_pin.size() < kPinLength)
        setPin(m_pin + QString::number(digit), true);
}

void LockScreen::backspace()
{
    if (m_checking)
        return;
    // During a block this still goes to setPin(), which refuses the change.
    if (!m_pin.isEmpty())
        setPin(m_pin.chopped(1), true);
}

void LockScreen::setPin(const QString &value, bool fromPad)
{
    // Keyboard text reaches this point after the field has accepted it, so refusing means writing
    // the old PIN back.
    if (m_checking || isBlocked()) {
        syncInput();
        return;
    }
    m_pin = value.left(kPinLength);
    m_error.reset();
    // Typed text is already in the field, and writing it back would move the cursor to the end in
    // the middle of an edit. Only pad input needs the copy, along with the focus for further
    // typing.
    if (fromPad) {
        syncInput();
        m_input->setFocus();
    }
    render();
    // Pad and keyboard both pass here, so the last digit sends the PIN without a confirming key.
    if (m_pin.size() == kPinLength)
        spawn(submit(), "unlock");
}

QCoro::Task<> LockScreen::submit()
{
    // The last digit and Return can both lead here. The flag is set before the first co_await, so
    // a second call finds it and ends.
    if (m_checking || m_pin.size() != kPinLength)
        co_return;
    m_checking = true;
    render();
    // A copy in the coroutine frame: it stays valid for the whole call, even if the screen and its
    // m_pin are gone.
    const QString pin = m_pin;
    QPointer<LockScreen> self(this);
    SessionController &session = *services().session;
    std::optional<UnlockResult> result;
    std::optional<QString> failure;
    try {
        result.emplace(co_await session.unlock(pin));
    } catch (const ApiError &e) {
        failure = errorDisplayText(e);
    }
    // The screen can be destroyed during the await. The guard is then null, and the members used
    // below no longer exist.
    if (!self)
        co_return;
    // Any answer empties the PIN, a wrong one included, so the next try starts from the first
    // digit. A failed call keeps the digits, so that Return can send them again.
    if (result) {
        m_pin.clear();
        apply(*result);
        syncInput();
    } else if (failure) {
        m_error = failure;
    }
    // Cleared before render(), where the checking text would otherwise hide the error just set.
    m_checking = false;
    render();
}

void LockScreen::apply(const UnlockResult &result)
{
    switch (result.outcome) {
    case UnlockOutcome::Ok:
    case UnlockOutcome::NeedsPin:
    case UnlockOutcome::SessionExpired:
        // Nothing is left to show for these outcomes; this method changes no screen itself.
        m_error.reset();
        break;
    case UnlockOutcome::WrongPin:
        // Tests whether a count was given, not its value: 0 attempts left still shows the count.
        if (result.attemptsLeft)
            m_error = orv::tr("lock.wrong", {{QStringLiteral("left"), QString::number(*result.attemptsLeft)}});
        else
            m_error = orv::tr("lock.wrongNoCount");
        break;
    case UnlockOutcome::Blocked:
        // Without an end time in the answer, the block lasts kDefaultBlockSeconds from now.
        // Dropping the error takes the danger rings off the dots while the countdown runs.
        m_blockEnd = result.blockedUntil.value_or(Clock::current().now().addSecs(kDefaultBlockSeconds));
        m_error.reset();
        break;
    case UnlockOutcome::Offline:
        m_error = orv::tr("lock.offline");
        break;
    case UnlockOutcome::DeviceProblem:
        // The answer's own message comes first, then the known text for the code, and with neither
        // no error is shown.
        if (result.message && !result.message->isEmpty())
            m_error = result.message;
        else if (const std::optional<QString> known = ApiError::known(QStringLiteral("DEVICE_REVOKED")))
            m_error = known;
        else
            m_error.reset();
        break;
    case UnlockOutcome::Busy:
        // An earlier error text stays as it was, though submit() has already emptied the PIN.
        break;
    case UnlockOutcome::FaceRequired:
        // With a face enrolled, the answer's message is shown, or the cancelled text when it is
        // missing or empty. Without one, no error appears here.
        if (result.faceEnrolled)
            m_error = result.message && !result.message->isEmpty() ? *result.message : orv::tr("face.err.cancelled");
        else
            m_error.reset();
        break;
    }
}

void LockScreen::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere outside the controls gives the keyboard field its focus back.
    m_input->setFocus();
    StageScreen::mousePressEvent(event);
}

} // namespace orv
