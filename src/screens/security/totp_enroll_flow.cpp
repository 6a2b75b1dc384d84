/*
 * Runs the enrolment as a small state machine: m_step names the current step, and rebuild()
 * replaces the single child view with one built for it. submitReauth() checks the typed identity
 * and calls start(), which fetches the secret and moves to Scan; confirm() sends the first code
 * and moves to Codes, or straight to onDone when there are no recovery codes. The four line edits
 * belong to the flow rather than to a view, so typed text survives each rebuild. State such as
 * m_busy, m_error and m_fieldErrors has to be set before rebuild(), as the views only read it
 * while being built.
 */
#include "screens/security/totp_enroll_flow.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/security/secret_clipboard.h"
#include "screens/security/security_texts.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/plain_label.h"
#include "widgets/qr_view.h"
#include "widgets/segment_tabs.h"
#include "widgets/toast.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orv {

// Used for the codes of this flow and of the recovery codes form. "123 456" gives "123456";
// "12345", "1234567" and "12a456" give none, since the anchored pattern must match the whole text.
std::optional<QString> totpCodeOf(const QString &typed)
{
    QString code = typed;
    code.remove(QLatin1Char(' '));
    code = code.trimmed();
    static const QRegularExpression six(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    if (!six.match(code).hasMatch())
        return std::nullopt;
    return code;
}

namespace {

QLineEdit *enrolField(QWidget *parent, const QString &key, const QString &hint, int maxLength, bool hidden)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // Zero means no limit of our own and leaves QLineEdit's default in place; the password field
    // uses this.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    if (hidden) {
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    return field;
}

} // namespace

TotpEnrollFlow::TotpEnrollFlow(OrvApi &api, Args args, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_args(std::move(args))
    , m_step(m_args.askPassword ? Step::Reauth : Step::Loading)
    , m_password(enrolField(this, QStringLiteral("totp-password"), QString(), 0, true))
    , m_currentCode(enrolField(this, QStringLiteral("totp-current-code"), QStringLiteral("000000"), 7, false))
    , m_recoveryCode(enrolField(this, QStringLiteral("totp-recovery-code"), QStringLiteral("XXXXX-XXXXX"), 11, false))
    , m_newCode(enrolField(this, QStringLiteral("totp-new-code"), QStringLiteral("000000"), 7, false))
    , m_column(lay::column(this))
{
    setObjectName(QStringLiteral("totp-flow"));
    // The validator only restricts typing to digits and blanks and also accepts incomplete input.
    // Whether there are exactly six digits is decided by totpCodeOf() in confirm().
    m_newCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,7}")), m_newCode));
    m_newCode->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_newCode, &QLineEdit::returnPressed, this, [this] { spawn(confirm(), "authenticator confirm"); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { spawn(submitReauth(), "authenticator re-auth"); });
    for (QLineEdit *f : {m_password, m_currentCode, m_recoveryCode, m_newCode})
        f->hide();
    rebuild();
}

TotpEnrollFlow::~TotpEnrollFlow()
{
    // The typed secrets go with the flow; clear them first so no copy stays in a freed buffer.
    for (QLineEdit *f : {m_password, m_currentCode, m_recoveryCode, m_newCode})
        f->clear();
}

std::optional<QString> TotpEnrollFlow::fieldError(const QString &field) const
{
    const auto it = m_fieldErrors.find(field);
    if (it == m_fieldErrors.end())
        return std::nullopt;
    return it->second;
}

// Text typed in either field is kept, so switching back and forth loses nothing; submitReauth()
// sends only the one selected here.
void TotpEnrollFlow::setByRecovery(bool on)
{
    m_byRecovery = on;
    rebuild();
}

void TotpEnrollFlow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without an identity step nobody presses a button to begin, so the first show does it.
    // m_started keeps later show events from requesting another set-up.
    if (!m_started && !m_args.askPassword) {
        m_started = true;
        spawn(start(), "authenticator set-up");
    }
}

// Redraws at once, so m_busy and m_step must already hold their new values when this is called.
void TotpEnrollFlow::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    rebuild();
}

QCoro::Task<> TotpEnrollFlow::submitReauth()
{
    // Enter in the password field and the Continue button both lead here; the guard drops a second
    // press while a request is running.
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    if (password.isEmpty()) {
        setError(orv::tr("f2g.totp.passwordRequired"));
        co_return;
    }
    if (!m_args.replacing) {
        co_await start(password);
        co_return;
    }
    if (m_byRecovery) {
        const QString code = m_recoveryCode->text().trimmed();
        // Only a rough length check, with a hyphen counted as a character: "ABCDE" is refused
        // here, anything of six or more is left for the server to judge.
        if (code.size() < 6) {
            setError(orv::tr("f2g.totp.recoveryFormat"));
            co_return;
        }
        co_await start(password, std::nullopt, code);
        co_return;
    }
    const std::optional<QString> code = totpCodeOf(m_currentCode->text());
    if (!code) {
        setError(orv::tr("f2g.totp.codeFormat"));
        co_return;
    }
    co_await start(password, code);
}

QCoro::Task<> TotpEnrollFlow::start(std::optional<QString> password, std::optional<QString> code,
                                    std::optional<QString> recoveryCode)
{
    QPointer<TotpEnrollFlow> self(this);
    m_busy = true;
    m_error.reset();
    m_fieldErrors.clear();
    // From the identity step the form stays visible with a busy button, so a refusal can be shown
    // next to what was typed. From other steps the loading view takes over; the error was cleared
    // above, as buildLoading() would otherwise show it instead of the loading box.
    if (m_step != Step::Reauth)
        m_step = Step::Loading;
    rebuild();
    try {
        // totpSetup() takes the code before the password, the reverse of start(). All three
        // arguments have the same type, so a swap would compile unnoticed.
        QCoro::Task<TotpSetup> task = m_api.totpSetup(code, password, recoveryCode);
        TotpSetup setup = co_await std::move(task);
        if (!self)
            co_return;
        m_setup = setup;
        // Drops the code of an earlier set-up first. If the URI is empty or cannot be encoded,
        // m_qr stays null and buildScan() shows a text in its place, leaving the secret to be
        // entered by hand.
        m_qr.reset();
        if (!setup.otpauthUri.isEmpty())
            if (std::optional<QrCode> qr = QrCode::encode(setup.otpauthUri))
                m_qr = std::make_shared<const QrCode>(std::move(*qr));
        m_step = Step::Scan;
        m_busy = false;
        rebuild();
        // Has to follow rebuild(), which hides the field and then shows it again inside the new
        // view.
        m_newCode->setFocus();
    } catch (const ApiError &e) {
        if (!self)
            co_return;
        m_busy = false;
        m_error = securityErrorText(e);
        // Messages are stored under the server's field names; buildReauth() looks up "password",
        // "code" and "recovery_code". Several messages for one field are joined with a blank into
        // one line.
        if (e.fields)
            for (const auto &[field, messages] : *e.fields)
                m_fieldErrors[field] = messages.join(QLatin1Char(' '));
        // Leads to the identity form even when the flow was opened without it. Other refusals keep
        // the step: Reauth shows the form with the error, Loading shows the error with a Retry
        // button.
        if (e.code == QLatin1String("CURRENT_PASSWORD_WRONG"))
            m_step = Step::Reauth;
        rebuild();
    }
}

QCoro::Task<> TotpEnrollFlow::confirm()
{
    // The step check matters because confirm() is public and is also reached through Enter: a code
    // can only be confirmed once the set-up data is on screen.
    if (m_busy || m_step != Step::Scan)
        co_return;
    const std::optional<QString> code = totpCodeOf(m_newCode->text());
    if (!code) {
        setError(orv::tr("f2g.totp.codeFormat"));
        co_return;
    }
    QPointer<TotpEnrollFlow> self(this);
    m_busy = true;
    m_error.reset();
    rebuild();
    try {
        QCoro::Task<TotpConfirmResult> task = m_api.totpConfirm(*code);
        TotpConfirmResult result = co_await std::move(task);
        if (!self)
            co_return;
        // With no codes to show, the Codes step is skipped and the owner gets the result directly.
        // Otherwise the result is kept in m_result and handed over when the user finishes that
        // step.
        if (result.recoveryCodes.isEmpty()) {
            // Stays busy: the owner takes over from here.
            if (m_args.onDone)
                m_args.onDone(result);
            co_return;
        }
        m_result = result;
        m_step = Step::Codes;
        m_busy = false;
        rebuild();
    } catch (const ApiError &e) {
        if (!self)
            co_return;
        // Cleared before setError(), whose rebuild would otherwise draw the buttons busy again.
        // The step stays Scan and the typed code stays in its field for correction.
        m_busy = false;
        setError(securityErrorText(e));
    }
}

void TotpEnrollFlow::rebuild()
{
    // A field placed in the old view is its child and would be deleted with it, so all four move
    // back to the flow before the delete. They stay hidden until a build method shows the ones it
    // needs.
    for (QLineEdit *f : {m_password, m_currentCode, m_recoveryCode, m_newCode}) {
        f->hide();
        f->setParent(this);
    }
    // Each view remembers its step in a property. Going from Loading to Scan therefore fades,
    // while a redraw of Scan for an error or the busy state does not, nor does the very first
    // view.
    const bool stepChanged = m_view && m_view->property("step").toInt() != int(m_step);
    delete m_view;
    switch (m_step) {
    case Step::Reauth:
        m_view = buildReauth();
        break;
    case Step::Loading:
        m_view = buildLoading();
        break;
    case Step::Scan:
        m_view = buildScan();
        break;
    case Step::Codes:
        m_view = buildCodes();
        break;
    }
    m_view->setProperty("step", int(m_step));
    m_column->addWidget(m_view);
    if (stepChanged) {
        // A change of step cross-fades in 150 ms.
        auto *fade = new QGraphicsOpacityEffect(m_view);
        m_view->setGraphicsEffect(fade);
        auto *anim = new QPropertyAnimation(fade, "opacity", fade);
        anim->setDuration(150);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        connect(anim, &QPropertyAnimation::finished, m_view, [view = m_view] { view->setGraphicsEffect(nullptr); });
        anim->start();
    }
}

namespace {

QWidget *errorBanner(QWidget *parent, const QString &text)
{
    auto *banner = new InfoBanner(text, Tone::Danger, Glyph::ErrorCircle, nullptr, parent);
    banner->setObjectName(QStringLiteral("totp-error"));
    return banner;
}

} // namespace

QWidget *TotpEnrollFlow::buildReauth()
{
    auto *view = new QWidget(this);
    auto *col = lay::column(view, 14);
    auto *text = new PlainLabel(orv::tr(m_args.replacing ? "f2g.totp.reauthReplace" : "f2g.totp.reauthText"),
                                Tx::bodyMuted(), view);
    text->setWordWrap(true);
    col->addWidget(text);
    // rebuild() hid the field explicitly, and such a widget does not appear along with its parent,
    // so it needs its own show().
    m_password->show();
    col->addWidget(new FieldBox(orv::tr("f2g.totp.password"), m_password, true, fieldError(QStringLiteral("password")),
                                std::nullopt, view));
    if (m_args.replacing) {
        auto *tabs = new SegmentTabs<bool>({{false, orv::tr("f2g.totp.byCode")}, {true, orv::tr("f2g.totp.byRecovery")}},
                                           m_byRecovery, [this](const bool &on) {
                                               // Queued: the switch is rebuilt with the step.
                                               QMetaObject::invokeMethod(this, [this, on] { setByRecovery(on); },
                                                                         Qt::QueuedConnection);
                                           }, false, view);
        tabs->setObjectName(QStringLiteral("totp-reauth-mode"));
        col->addWidget(tabs, 0, Qt::AlignLeft);
        // Only the field of the selected mode enters the view; the other stays hidden in the flow
        // with its text. The label and the error key follow the same flag.
        QLineEdit *field = m_byRecovery ? m_recoveryCode : m_currentCode;
        field->show();
        col->addWidget(new FieldBox(orv::tr(m_byRecovery ? "f2g.totp.recoveryCode" : "f2g.totp.currentCode"), field,
                                    false, fieldError(m_byRecovery ? QStringLiteral("recovery_code") : QStringLiteral("code")),
                                    std::nullopt, view));
    }
    if (m_error)
        col->addWidget(errorBanner(view, *m_error));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (m_args.onCancel) {
        auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("totp-cancel")});
        // While a request runs Cancel gets no handler; the rebuild after the request attaches it
        // again.
        if (!m_busy)
            cancel->setOnPressed(m_args.onCancel);
        row->addWidget(cancel);
    }
    row->addWidget(Btn::primary(orv::tr("f2g.totp.continue"),
                                {.busy = m_busy, .key = QStringLiteral("totp-continue"),
                                 .onPressed = [this] { spawn(submitReauth(), "authenticator re-auth"); }}));
    col->addLayout(row);
    m_password->setFocus();
    return view;
}

// Serves two states of one step: the loading box while there is no error, and the error with
// Cancel and Retry once start() has failed. Retry calls start() without any identity, just as the
// first show did.
QWidget *TotpEnrollFlow::buildLoading()
{
    auto *view = new QWidget(this);
    auto *col = lay::column(view, 14);
    if (!m_error) {
        auto *loading = new LoadingBox(200, view);
        col->addWidget(loading);
        return view;
    }
    col->addWidget(errorBanner(view, *m_error));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (m_args.onCancel) {
        auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("totp-cancel")});
        if (!m_busy)
            cancel->setOnPressed(m_args.onCancel);
        row->addWidget(cancel);
    }
    row->addWidget(Btn::primary(orv::tr("btn.retry"), {.busy = m_busy, .key = QStringLiteral("totp-retry"),
                                                      .onPressed = [this] { spawn(start(), "authenticator set-up"); }}));
    col->addLayout(row);
    return view;
}

QWidget *TotpEnrollFlow::buildScan()
{
    auto *view = new QWidget(this);
    auto *col = lay::column(view, Space::kXl);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(Space::kPage);

    auto *qrBox = new QFrame(view);
    qrBox->setObjectName(QStringLiteral("totp-qr-box"));
    // The object name in the selector limits the rule to this frame; without it the border and
    // background would also apply to the child widgets.
    qrBox->setStyleSheet(QStringLiteral("#totp-qr-box { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto *qrCol = new QVBoxLayout(qrBox);
    qrCol->setContentsMargins(Space::kL, Space::kL, Space::kL, Space::kL);
    if (m_qr) {
        auto *qr = new QrView(m_qr, 196, qrBox);
        qr->setObjectName(QStringLiteral("totp-qr"));
        qrCol->addWidget(qr);
    } else {
        auto *none = new PlainLabel(orv::tr("f2g.totp.noQr"), Tx::bodyMuted(), qrBox);
        none->setObjectName(QStringLiteral("totp-no-qr"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        // The same 196 px as the QR view, so the layout is equal with and without a code.
        none->setFixedSize(196, 196);
        qrCol->addWidget(none);
    }
    columns->addWidget(qrBox, 0, Qt::AlignTop);

    auto *right = new QVBoxLayout;
    right->setSpacing(Space::kM);
    right->addWidget(new PlainLabel(orv::tr("f2g.totp.step1"), Tx::panelTitle(), view));
    auto *hint = new PlainLabel(orv::tr("f2g.totp.step1Hint"), Tx::bodyMuted(), view);
    hint->setWordWrap(true);
    right->addWidget(hint);
    right->addWidget(new PlainLabel(orv::tr("f2g.totp.secret"), Tx::fieldLabel(), view));
    auto *secretRow = new QHBoxLayout;
    auto *secret = new PlainLabel(m_setup ? m_setup->grouped() : QString(), Tx::tnum(Tx::bodyStrong()), view);
    secret->setObjectName(QStringLiteral("totp-secret"));
    secret->setTextInteractionFlags(Qt::TextSelectableByMouse);
    secret->setWordWrap(false);
    // With wrapping off, the minimum width keeps the row from squeezing the label and cutting off
    // part of the secret.
    secret->setMinimumWidth(secret->sizeHint().width());
    secretRow->addWidget(secret);
    // The label shows the grouped form for reading, while the button copies the secret as
    // received. The lambda holds its own copy and does not depend on m_setup; the clipboard keeps
    // it for the default 60 seconds.
    const QString raw = m_setup ? m_setup->secret : QString();
    secretRow->addWidget(Btn::ghost(orv::tr("f2g.totp.copySecret"), {.dense = true,
                                                                    .key = QStringLiteral("totp-copy-secret"),
                                                                    .onPressed = [this, raw] {
                                                                        copySecretToClipboard(raw);
                                                                        Toast::show(this, orv::tr("toast.copied"));
                                                                    }}));
    secretRow->addStretch(1);
    right->addLayout(secretRow);
    if (m_setup && m_setup->expiresAt) {
        auto *expires = new PlainLabel(orv::tr("f2g.totp.expires", {{QStringLiteral("time"), Fmt::time(*m_setup->expiresAt)}}),
                                       Tx::caption(), view);
        expires->setObjectName(QStringLiteral("totp-expires"));
        right->addWidget(expires);
    }
    right->addSpacing(8);
    right->addWidget(new PlainLabel(orv::tr("f2g.totp.step2"), Tx::panelTitle(), view));
    auto *codeRow = new QHBoxLayout;
    // This is the flow's own field, so digits already typed reappear after a redraw for an error
    // or the busy state.
    m_newCode->show();
    codeRow->addWidget(m_newCode, 1);
    codeRow->addWidget(Btn::primary(orv::tr("f2g.totp.confirm"), {.busy = m_busy, .key = QStringLiteral("totp-confirm"),
                                                                 .onPressed = [this] { spawn(confirm(), "authenticator confirm"); }}));
    right->addLayout(codeRow);
    if (m_error)
        right->addWidget(errorBanner(view, *m_error));
    right->addStretch(1);
    columns->addLayout(right, 1);
    col->addLayout(columns);
    col->addWidget(new InfoBanner(orv::tr("f2g.totp.note"), Tone::Info, Glyph::InfoCircle, nullptr, view));
    if (m_args.onCancel) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("totp-cancel")});
        if (!m_busy)
            cancel->setOnPressed(m_args.onCancel);
        row->addWidget(cancel);
        col->addLayout(row);
    }
    return view;
}

// Adds no Cancel button: the server has already accepted the code by now, so the flow ends through
// the second callback, which passes the stored result to onDone. The tick is mirrored in m_saved
// so that a rebuild of this step would start with it as the user left it.
QWidget *TotpEnrollFlow::buildCodes()
{
    const QStringList codes = m_result ? m_result->recoveryCodes : QStringList();
    return new RecoveryCodesView(
        codes, m_saved, [this](bool saved) { m_saved = saved; },
        [this] {
            if (m_result && m_args.onDone)
                m_args.onDone(*m_result);
        },
        m_args.saver, this);
}

} // namespace orv
