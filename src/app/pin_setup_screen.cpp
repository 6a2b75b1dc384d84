/*
 * Builds the form for choosing a PIN and sends it through the session. submit() checks the fields
 * locally, then waits for the session's setPin(); local and server errors land in the same map,
 * which showErrors() paints onto the fields. Success only ends the busy state: the screen does not
 * navigate by itself. When the failure asks for a new sign-in, the session takes over instead.
 */
#include "app/pin_setup_screen.h"

#include "api/api_error.h"
#include "app/auth_fields.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/pin_service.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orv {

namespace {

// These names key the local errors and are also looked up in the server's field errors, so they
// must match the names the server uses.
const QString kPin = QStringLiteral("pin");
const QString kConfirmation = QStringLiteral("pin_confirmation");
const QString kPassword = QStringLiteral("current_password");

// The pattern is anchored at both ends: "012345" passes, while "12345" and "1234567" do not.
bool isSixDigits(const QString &text)
{
    static const QRegularExpression six(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    return six.match(text).hasMatch();
}

} // namespace

PinSetupScreen::PinSetupScreen(Services &services, QWidget *parent)
    : StageScreen(services, 440, parent)
    , m_pin(makeDigitsField(QStringLiteral("pin-new"), true))
    , m_repeat(makeDigitsField(QStringLiteral("pin-repeat"), true))
    , m_errorLine(new ErrorLine)
    , m_submit(Btn::primary(orv::tr("pin.setup.submit"), {.key = QStringLiteral("pin-submit")}))
{
    setObjectName(QStringLiteral("pin-setup-screen"));
    SessionController *session = services.session;
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(Glyph::Padlock), Tone::Info, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("pin.setup.title"), Tx::pageTitle());
    title->setObjectName(QStringLiteral("pin-title"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *subtitle = new PlainLabel(orv::tr("pin.setup.subtitle"), Tx::bodyMuted());
    subtitle->setAlignment(Qt::AlignHCenter);
    col->addWidget(subtitle);
    if (const std::optional<QString> notice = session->notice()) {
        auto *banner = new InfoBanner(*notice, Tone::Info, Glyph::InfoCircle);
        banner->setObjectName(QStringLiteral("pin-notice"));
        col->addWidget(banner);
    }

    m_pinBox = new FieldBox(orv::tr("pin.setup.pin"), m_pin);
    m_repeatBox = new FieldBox(orv::tr("pin.setup.repeat"), m_repeat);
    col->addWidget(m_pinBox);
    col->addWidget(m_repeatBox);
    // The password fields exist only when the session holds no password; elsewhere their pointers
    // are tested for null before use.
    if (!session->holdsPassword()) {
        m_password = makePasswordField(QStringLiteral("pin-password"));
        m_passwordBox = new FieldBox(orv::tr("pin.setup.password"), m_password);
        col->addWidget(m_passwordBox);
        connect(m_password, &QLineEdit::returnPressed, this, [this] { spawn(submit(), "PIN set-up"); });
    }
    // Enter walks down the form: PIN, repeat, then the password if there is one, and submits from
    // the last field.
    connect(m_pin, &QLineEdit::returnPressed, m_repeat, [this] { m_repeat->setFocus(); });
    connect(m_repeat, &QLineEdit::returnPressed, this, [this] {
        if (m_password)
            m_password->setFocus();
        else
            spawn(submit(), "PIN set-up");
    });

    col->addWidget(m_errorLine);
    m_errorLine->hide();
    m_submit->setOnPressed([this] { spawn(submit(), "PIN set-up"); });
    col->addWidget(m_submit);
    // The way out depends on how the user got here: a requested reset can be cancelled, otherwise
    // the account can be switched.
    if (session->pinResetRequested())
        col->addWidget(Btn::ghost(orv::tr("c.auth.pinResetCancel"),
                                  {.key = QStringLiteral("pin-reset-cancel"), .onPressed = [session] { session->cancelPinReset(); }}));
    else
        col->addWidget(Btn::ghost(orv::tr("lock.other"),
                                  {.key = QStringLiteral("pin-other"), .onPressed = [session] { session->switchAccount(); }}));
    col->addWidget(makeVersionFooter());
    focusAfterFrame(m_pin);
}

PinSetupScreen::~PinSetupScreen() = default;

// Paints every field each time; one without an entry in the map gets nullopt, which clears its
// earlier error.
void PinSetupScreen::showErrors()
{
    const auto line = [this](const QString &field) -> std::optional<QString> {
        const auto it = m_fieldErrors.find(field);
        return it == m_fieldErrors.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    m_pinBox->setError(line(kPin));
    m_repeatBox->setError(line(kConfirmation));
    if (m_passwordBox)
        m_passwordBox->setError(line(kPassword));
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void PinSetupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
}

QCoro::Task<> PinSetupScreen::submit()
{
    // Enter in a field calls submit() without the button, so a busy button alone would not stop a
    // second send.
    if (m_busy)
        co_return;
    // Read before the wait, so that what was checked is what is sent, even if the fields are
    // edited meanwhile.
    const QString pin = m_pin->text();
    const QString repeat = m_repeat->text();
    const std::optional<QString> password = m_password ? std::optional<QString>(m_password->text()) : std::nullopt;

    std::map<QString, QString> errors;
    if (!isSixDigits(pin))
        errors[kPin] = orv::tr("pin.setup.format");
    // Weakness is judged only for a PIN of the right form: "123" gets the format message alone.
    if (errors.empty() && isWeakPin(pin))
        errors[kPin] = orv::tr("pin.setup.weak");
    // Checked whatever the PIN's own result: "12" repeated as "13" shows both the format and the
    // mismatch error.
    if (repeat != pin)
        errors[kConfirmation] = orv::tr("pin.setup.mismatch");
    if (password && password->isEmpty())
        errors[kPassword] = orv::tr("c.auth.currentPasswordRequired");
    // Replaces the errors of the previous attempt even when there are none now, so old messages
    // vanish before sending.
    m_fieldErrors = errors;
    m_error.reset();
    showErrors();
    if (!errors.empty())
        co_return;

    setBusy(true);
    QPointer<PinSetupScreen> self(this);
    // Taken before the wait, since services() belongs to the screen, which may be gone when the
    // answer comes.
    SessionController &session = *services().session;
    std::optional<ApiError> failure;
    // Only ApiError is turned into text here; any other exception leaves the coroutine.
    try {
        co_await session.setPin(pin, repeat, password);
    } catch (const ApiError &e) {
        failure = e;
    }
    // Stands before the test of self because it needs only the session: the new sign-in is asked
    // for even when the screen has gone. Nothing of the screen is touched afterwards.
    if (failure && failure->needsReauth()) {
        session.reauthForPin(errorDisplayText(*failure));
        co_return;
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = errorDisplayText(*failure);
        m_fieldErrors.clear();
        // Of several messages for a field the first is shown; an empty list still makes an entry,
        // with empty text. The general error line is set in either case.
        if (failure->fields)
            for (const QString &field : {kPin, kConfirmation, kPassword})
                if (const QStringList *messages = failure->fields->find(field))
                    m_fieldErrors[field] = messages->isEmpty() ? QString() : messages->first();
        showErrors();
    }
    setBusy(false);
}

} // namespace orv
