/*
 * Draws the two-factor panel of the settings and runs its actions: switching on, moving to a new
 * phone and issuing new recovery codes. The state shown comes from m_status or, until a status has
 * loaded, from the session's capabilities, and rebuild() redraws the whole panel from it. The
 * first show starts load(), which replaces m_status and redraws. enroll() pushes a page, waits for
 * it to close and reads the outcome from a shared optional, while regenerate() asks for password
 * and code in a form and then shows the codes in a dialog. The coroutines hold a QPointer to the
 * section and check it before using members after a wait.
 */
#include "screens/security/security_section.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "screens/security/totp_enroll_flow.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_dialog.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The new recovery codes over the section; only Done (once the tick is set) closes it.
class NewCodesDialog final : public OrvDialog
{
public:
    NewCodesDialog(QWidget *context, const QStringList &codes, CodesSaver saver)
        : OrvDialog(context, orv::tr("f2g.totp.newCodes"))
    {
        setObjectName(QStringLiteral("new-codes-dialog"));
        // The null callback means the tick is not reported back: this view is built once per
        // dialog, so its state never has to survive a rebuild as it does in TotpEnrollFlow.
        auto *view = new RecoveryCodesView(codes, false, nullptr, [this] { accept(); }, std::move(saver), this);
        view->setFixedWidth(520);
        content()->addWidget(view);
    }

protected:
    // QDialog sends Escape and the window's close button through reject(), so the empty body
    // blocks both and leaves accept() as the way out.
    void reject() override {}
};

// The codes are taken by value so the coroutine frame owns them while suspended. The frame also
// owns the dialog: open() returns at once, and the dialog is destroyed when the wait for finished
// ends.
QCoro::Task<> showNewCodes(QWidget *context, QStringList codes, CodesSaver saver)
{
    const auto dialog = std::make_unique<NewCodesDialog>(context, codes, std::move(saver));
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

} // namespace

TotpEnrollPage::TotpEnrollPage(OrvApi &api, bool replacing, CodesSaver saver,
                               std::shared_ptr<std::optional<TotpConfirmResult>> out, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("totp-enroll-page"));
    TotpEnrollFlow::Args args;
    // The result must be in `out` before closePage(), because enroll() reads it as soon as its
    // wait for the page ends. Cancelling leaves `out` empty, which enroll() takes as "nothing
    // changed".
    args.onDone = [this, out](TotpConfirmResult result) {
        *out = std::move(result);
        closePage(this, true);
    };
    args.onCancel = [this] { closePage(this); };
    args.askPassword = true;
    args.replacing = replacing;
    args.saver = std::move(saver);
    m_flow = new TotpEnrollFlow(api, std::move(args));
    auto *panel = new Panel(m_flow, QMargins(24, 20, 24, 20));
    panel->setMaximumWidth(820);
    auto *centre = new QWidget;
    auto *row = lay::row(centre);
    // The 1:100:1 stretch gives the panel nearly the full width until it reaches its 820 px
    // maximum; the side stretches then share the rest and centre it. At 1200 px, each side gets
    // about (1200 - 820) / 2 = 190 px.
    row->addStretch(1);
    row->addWidget(panel, 100);
    row->addStretch(1);
    auto *column = new QWidget;
    auto *col = lay::column(column);
    col->addWidget(centre);
    col->addStretch(1);
    auto *scroll = lay::scrollArea(column);
    auto *outer = lay::column(this);
    outer->addWidget(new PackPage({.title = orv::tr(replacing ? "f2g.sec.replace" : "f2g.sec.enable"),
                                  .subtitle = orv::tr("f2g.sec.totpHint"),
                                  .body = scroll},
                                 this));
}

SecuritySection::SecuritySection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_saver(defaultCodesSaver())
    , m_column(lay::column(this))
{
    setObjectName(QStringLiteral("security-section"));
    // The stretch goes in before the first rebuild(), which inserts the panel at index 0 and so
    // above it. That first panel is drawn from the capabilities, as no status has been loaded yet.
    m_column->addStretch(1);
    rebuild();
}

bool SecuritySection::enabled() const
{
    // A loaded status wins over the capabilities, which may still hold the value from before an
    // enrolment. Without a status and without a session the answer is false.
    if (m_status)
        return m_status->enabled;
    return m_services.session && PackCaps::totpEnabled(m_services.session->caps());
}

bool SecuritySection::required() const
{
    if (m_status)
        return m_status->required;
    return m_services.session && PackCaps::totpRequired(m_services.session->caps());
}

void SecuritySection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the section reappears; the flag limits the automatic load
    // to the first one. Later loads come from enroll() and regenerate().
    if (!m_started) {
        m_started = true;
        spawn(load(), "authenticator status");
    }
}

QCoro::Task<> SecuritySection::load()
{
    QPointer<SecuritySection> self(this);
    OrvApi *api = m_services.api;
    try {
        QCoro::Task<TotpStatus> task = api->totpStatus();
        TotpStatus status = co_await std::move(task);
        // The section may have been destroyed during the request, so this check has to come before
        // m_status or rebuild() is touched.
        if (!self)
            co_return;
        m_status = status;
        rebuild();
    } catch (...) {
        // The section keeps what it shows: the capabilities' flags or the last status.
    }
}

QCoro::Task<> SecuritySection::enroll(bool replacing)
{
    QPointer<SecuritySection> self(this);
    // Shared between this coroutine and the page's onDone callback, so the result can still be
    // read here whatever has become of the page.
    auto out = std::make_shared<std::optional<TotpConfirmResult>>();
    auto *page = new TotpEnrollPage(*m_services.api, replacing, m_saver, out);
    co_await pushPageRaw(this, orv::tr("f2g.sec.totp"), page);
    if (!self || !*out)
        co_return;
    Toast::show(this, orv::tr(replacing ? "f2g.totp.replaced" : "f2g.totp.enabled"));
    // The status is reloaded first so the panel shows the new state; the session's capabilities
    // are refreshed after that, for which the section must still exist.
    co_await load();
    if (!self)
        co_return;
    if (SessionController *session = m_services.session) {
        QCoro::Task<void> refresh = session->refreshCapabilities();
        co_await std::move(refresh);
    }
}

QCoro::Task<> SecuritySection::regenerate()
{
    QPointer<SecuritySection> self(this);
    OrvApi *api = m_services.api;
    // The fields are created only when the form calls `body`, yet `validate` and `submit` need
    // them too. The shared pointers give all three lambdas the same slots, and the QPointer inside
    // turns null if the form deletes a field.
    auto password = std::make_shared<QPointer<PackTextField>>();
    auto code = std::make_shared<QPointer<PackTextField>>();
    PackFormArgs<QStringList> args;
    args.title = orv::tr("f2g.totp.regenTitle");
    args.hint = orv::tr("f2g.totp.regenText");
    args.submitLabel = orv::tr("f2g.totp.regen");
    args.submitKey = QStringLiteral("regen-submit");
    args.money = false;
    args.body = [password, code](PackForm &form) {
        *password = packText({.autofocus = true, .key = QStringLiteral("regen-password"), .obscure = true});
        form.field(orv::tr("f2g.totp.password"), *password, QStringLiteral("password"), true);
        *code = packText({.hint = QStringLiteral("000000"), .key = QStringLiteral("regen-code"), .maxLength = 7});
        form.field(orv::tr("f2g.totp.currentCode"), *code, QStringLiteral("code"), true);
    };
    // Checked in order, with the first failure reported: an empty password, then a code that is
    // not six digits. The length limit of 7 leaves room for one blank, so "123 456" passes and is
    // sent as "123456".
    args.validate = [password, code]() -> std::optional<QString> {
        if (!*password || (*password)->text().isEmpty())
            return orv::tr("f2g.totp.passwordRequired");
        if (!*code || !totpCodeOf((*code)->text()))
            return orv::tr("f2g.totp.codeFormat");
        return std::nullopt;
    };
    // The form's idempotency key is not part of this call.
    args.submit = [api, password, code](WriteKey) {
        const QString typedCode = *code ? totpCodeOf((*code)->text()).value_or(QString()) : QString();
        const QString typedPassword = *password ? (*password)->text() : QString();
        return api->totpRecoveryCodes(typedCode, typedPassword);
    };
    QCoro::Task<std::optional<PackResult<QStringList>>> form = showPackForm<QStringList>(this, std::move(args), m_services.session);
    const std::optional<PackResult<QStringList>> result = co_await std::move(form);
    // No codes are shown when the section is gone, the form gave no result, or the result holds no
    // value or an empty list.
    if (!self || !result || !result->value || result->value->isEmpty())
        co_return;
    // Spawned rather than awaited, so the dialog with the codes does not wait for the status
    // request.
    spawn(load(), "authenticator status");
    co_await showNewCodes(this, *result->value, m_saver);
}

void SecuritySection::rebuild()
{
    // Deleting the panel takes its children with it and removes it from m_column, so index 0 is
    // free for the new one. On the first call the pointer is null and the delete does nothing.
    delete m_panel;
    const bool on = enabled();
    const bool must = required();
    auto *pill = new StatusPill(orv::tr(on ? "f2g.sec.on" : "f2g.sec.off"),
                                on ? Tone::Success : must ? Tone::Danger : Tone::Neutral, true);
    pill->setObjectName(QStringLiteral("security-pill"));
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 16, 20, 18);
    col->setSpacing(Space::kL);
    if (must && !on) {
        auto *b = new InfoBanner(orv::tr("f2g.sec.requiredBanner"), Tone::Danger, Glyph::WarningTriangle);
        b->setObjectName(QStringLiteral("security-required"));
        col->addWidget(b);
    } else if (must && on) {
        auto *b = new InfoBanner(orv::tr("f2g.sec.requiredOk"), Tone::Success, Glyph::CheckCircle);
        b->setObjectName(QStringLiteral("security-required-ok"));
        col->addWidget(b);
    }
    auto *explain = new PlainLabel(orv::tr("f2g.sec.explain"), Tx::bodyMuted());
    explain->setWordWrap(true);
    col->addWidget(explain);
    // Both values exist only in a loaded status, so nothing is shown here while the panel rests on
    // the capabilities. Each value is optional by itself, hence the separate checks inside.
    if (on && m_status && (m_status->enabledAt || m_status->recoveryCodesLeft)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(Space::kXl);
        if (m_status->enabledAt) {
            auto *at = new PlainLabel(orv::tr("f2g.sec.enabledAt", {{QStringLiteral("date"), Fmt::date(*m_status->enabledAt)}}),
                                      Tx::caption());
            at->setObjectName(QStringLiteral("security-enabled-at"));
            line->addWidget(at);
        }
        if (m_status->recoveryCodesLeft) {
            const qint64 n = *m_status->recoveryCodesLeft;
            auto *left = new PlainLabel(orv::tr("f2g.sec.codesLeft", {{QStringLiteral("n"), n}}), Tx::caption());
            left->setObjectName(QStringLiteral("security-codes-left"));
            // Two codes or fewer: time for a new set.
            left->setStyleSheet(n <= 2 ? QStringLiteral("color: #A3202F;") : QString());
            left->setProperty("alert", n <= 2);
            line->addWidget(left);
        }
        line->addStretch(1);
        col->addLayout(line);
    }
    // Independent of `on`: a pending set-up is announced both when switching on and when replacing
    // an authenticator.
    if (m_status && m_status->pendingSetup) {
        auto *b = new InfoBanner(orv::tr("f2g.sec.pending"), Tone::Warning, Glyph::Hourglass);
        b->setObjectName(QStringLiteral("security-pending"));
        col->addWidget(b);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Space::kM);
    // The flag given to enroll() decides which identity is asked for: the password alone when
    // switching on, the password plus a current or recovery code when replacing.
    if (!on) {
        buttons->addWidget(Btn::primary(orv::tr("f2g.sec.enable"), {.icon = Glyph::TableChart, .key = QStringLiteral("security-enable"),
                                                                    .onPressed = [this] { spawn(enroll(false), "authenticator"); }}));
    } else {
        buttons->addWidget(Btn::secondary(orv::tr("f2g.sec.replace"), {.key = QStringLiteral("security-replace"),
                                                                       .onPressed = [this] { spawn(enroll(true), "authenticator"); }}));
        buttons->addWidget(Btn::secondary(orv::tr("f2g.totp.regen"), {.key = QStringLiteral("security-regen"),
                                                                     .onPressed = [this] { spawn(regenerate(), "recovery codes"); }}));
    }
    buttons->addStretch(1);
    col->addLayout(buttons);

    auto *inner = new QWidget;
    auto *innerCol = lay::column(inner, 0);
    innerCol->addWidget(new PanelHeader(orv::tr("f2g.sec.totp"), orv::tr("f2g.sec.totpHint"), pill));
    innerCol->addWidget(body);
    m_panel = new Panel(inner);
    m_panel->setObjectName(QStringLiteral("security-panel"));
    m_column->insertWidget(0, m_panel);
}

// The section keeps a reference to `services`, which must therefore outlive the widget. With a
// null parent the caller has to place or delete the widget.
QWidget *makeSecuritySection(Services &services, QWidget *parent)
{
    return new SecuritySection(services, parent);
}

} // namespace orv
