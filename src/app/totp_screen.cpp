/*
 * Runs two sign-in stages: one takes a six-digit code or a recovery login, the other hosts the
 * authenticator enrolment or, without one, a plain notice. Buttons and the code field spawn
 * coroutines that hand the input to the session controller and await it. An ApiError turns into
 * text, shown on the code screen or passed on as the notice when the set-up is cancelled. submit()
 * and recovery() both return at once while m_busy is set. Either may outlive the screen during an
 * await, so both test a QPointer before they touch a member again.
 */
#include "app/totp_screen.h"

#include "api/api_error.h"
#include "api/models/session.h"
#include "app/auth_fields.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/plain_label.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

TotpScreen::TotpScreen(Services &services, RecoveryLogin recoveryLogin, QWidget *parent)
    : StageScreen(services, 420, parent)
    , m_code(makeDigitsField(QStringLiteral("totp-code"), false))
    , m_errorLine(new ErrorLine)
    , m_submit(Btn::primary(orv::tr("totp.submit"), {.key = QStringLiteral("totp-submit")}))
    , m_recoveryLogin(std::move(recoveryLogin))
{
    setObjectName(QStringLiteral("totp-screen"));
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(Glyph::Padlock), Tone::Info, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("totp.title"), Tx::pageTitle());
    title->setObjectName(QStringLiteral("totp-title"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *subtitle = new PlainLabel(orv::tr("totp.subtitle"), Tx::bodyMuted());
    subtitle->setAlignment(Qt::AlignHCenter);
    col->addWidget(subtitle);

    m_code->setPlaceholderText(QStringLiteral("••••••"));
    col->addWidget(new FieldBox(orv::tr("totp.code"), m_code));
    // The sixth character starts the submit without a press of the button. The same text may
    // arrive again through the button, and m_busy then turns the second call away.
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.size() == 6)
            spawn(submit(), "two-factor");
    });
    col->addWidget(m_errorLine);
    m_errorLine->hide();

    m_submit->setOnPressed([this] { spawn(submit(), "two-factor"); });
    col->addWidget(m_submit);
    // Without the hook m_recovery stays null, which is why setBusy() tests it before use.
    if (m_recoveryLogin) {
        m_recovery = Btn::ghost(orv::tr("totp.recovery"),
                                {.key = QStringLiteral("totp-recovery"), .onPressed = [this] { spawn(recovery(), "recovery"); }});
        col->addWidget(m_recovery);
    }
    SessionController *session = services.session;
    col->addWidget(Btn::ghost(orv::tr("totp.back"),
                              {.key = QStringLiteral("totp-back"), .onPressed = [session] { session->cancelTwoFactor(); }}));
    col->addWidget(makeVersionFooter());
    focusAfterFrame(m_code);
}

TotpScreen::~TotpScreen() = default;

// Keeps error() and the visible line in step: nullopt empties the line and hides it.
void TotpScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

// The flag is what stops a second request. The look of the buttons alone would not do, since the
// code field calls submit() without them.
void TotpScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
    if (m_recovery)
        m_recovery->setEnabled(!busy);
}

QCoro::Task<> TotpScreen::submit()
{
    // The length is tested after trimming, so five digits and a blank, though six characters long,
    // end here without a request.
    const QString code = m_code->text().trimmed();
    if (m_busy || code.size() < 6)
        co_return;
    // Busy is set and the old error cleared before the await, so neither a repeated press nor a
    // stale message overlaps the running request.
    setBusy(true);
    setError(std::nullopt);
    QPointer<TotpScreen> self(this);
    SessionController &session = *services().session;
    std::optional<QString> failure;
    try {
        co_await session.verifyTwoFactor(code);
    } catch (const ApiError &e) {
        failure = errorDisplayText(e);
    } catch (const std::exception &) {
        // Only refusals of the server are shown on this screen.
    }
    // A verified code can lead the session to another stage and so destroy this screen; past this
    // point members are used only if it still exists.
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    setBusy(false);
}

QCoro::Task<> TotpScreen::recovery()
{
    if (m_busy || !m_recoveryLogin)
        co_return;
    QPointer<TotpScreen> self(this);
    SessionController &session = *services().session;
    auto dialog = m_recoveryLogin(this);
    std::optional<LoginResult> result = co_await std::move(dialog);
    // An empty result means the dialog yielded no login. Busy and error have not been touched yet,
    // so there is nothing to undo.
    if (!self || !result)
        co_return;
    setBusy(true);
    setError(std::nullopt);
    std::optional<QString> failure;
    try {
        co_await session.completeWithLogin(*result);
    } catch (const ApiError &e) {
        failure = errorDisplayText(e);
    }
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    setBusy(false);
}

TotpSetupStageScreen::TotpSetupStageScreen(Services &services, const Enrolment &enrolment, QWidget *parent)
    // The enrolment shows the QR code beside the secret and the first code: it needs a wider card.
    : StageScreen(services, enrolment ? 760 : 480, parent)
{
    setObjectName(QStringLiteral("totp-setup-screen"));
    SessionController *session = services.session;
    QVBoxLayout *col = column();
    auto leave = [session] { session->cancelTotpSetup(); };
    // A given enrolment fills the card alone: the early return skips the notice, the leave button
    // and the footer below. Its two callbacks are the ways back to the session, finish() with the
    // login and leave without one.
    if (enrolment) {
        col->addWidget(enrolment(
            this, [this](std::optional<LoginResult> login) { spawn(finish(std::move(login)), "authenticator set-up"); },
            leave));
        return;
    }
    col->addWidget(new GlyphBadge(glyphPainter(Glyph::Padlock), Tone::Warning, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("f2g.sec.totp"), Tx::pageTitle());
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *text = new PlainLabel(orv::tr("f2g.err.TOTP_SETUP_REQUIRED"), Tx::body());
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text);
    if (session->user() && !session->user()->fullName.isEmpty()) {
        auto *name = new PlainLabel(session->user()->fullName, Tx::bodyMuted());
        name->setAlignment(Qt::AlignHCenter);
        col->addWidget(name);
    }
    col->addWidget(Btn::secondary(orv::tr("acc.zarvi.logout"),
                                  {.icon = Glyph::ArrowBack, .key = QStringLiteral("totp-setup-leave"), .onPressed = leave}));
    col->addWidget(makeVersionFooter());
}

// After the await only locals and the session reference taken beforehand are used, so no QPointer
// is needed here. A refusal ends the set-up with its text; success needs no further step.
QCoro::Task<> TotpSetupStageScreen::finish(std::optional<LoginResult> login)
{
    SessionController &session = *services().session;
    std::optional<QString> failure;
    try {
        co_await session.completeTotpSetup(std::move(login));
    } catch (const ApiError &e) {
        failure = errorDisplayText(e);
    }
    if (failure)
        session.cancelTotpSetup(failure);
}

} // namespace orv
