/*
 * Builds the PIN part of the settings: a card with this computer, the lock policy and the lock and
 * change buttons, a card with the user's devices, and the dialog that sends a new PIN. The dialog
 * checks its input locally, sends it as one write and records the outcome in m_end; changePin
 * reads that value once the dialog has ended, then locks the session or offers to reauthenticate.
 * Revoking a device asks for a reason, sends one write and reloads the device list. The member
 * coroutines keep a QPointer to their widget and test it after a wait before they use members
 * again, since the widget may be destroyed meanwhile.
 */
#include "screens/settings/pin_section.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "platform/system_info.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/pin_service.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// A plain function rather than a coroutine lambda: the pointer is a parameter and so lives in the
// coroutine frame, while a lambda's captures would be gone once the closure is destroyed.
QCoro::Task<std::vector<Device>> loadOwnDevices(OrvApi *api)
{
    co_return co_await api->devices();
}

// Returns a masked field without a parent; the layout it is put into adopts it. Length limit and
// validator together keep out everything but six or fewer ASCII digits.
QLineEdit *pinLine(const QString &key)
{
    auto *f = new QLineEdit;
    f->setObjectName(key);
    f->setMaxLength(6);
    f->setEchoMode(QLineEdit::Password);
    f->setInputMethodHints(Qt::ImhDigitsOnly);
    // The pattern accepts partial input: 123 passes here and is turned down only by localCheck on
    // submit. The field is the validator's parent because setValidator does not take ownership.
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), f));
    decorateSettingsField(f);
    return f;
}

// The stretch takes the spare width, so the widget is not pulled across the whole cell. A stretch
// before the widget pushes it to the right end, one after it holds it at the left.
QWidget *pinCell(QWidget *w, bool right = false)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    if (right)
        row->addStretch(1);
    row->addWidget(w);
    if (!right)
        row->addStretch(1);
    return box;
}

} // namespace

PinChangeDialog::PinChangeDialog(QWidget *context, Services &services)
    : WriteDialog(context, orv::tr("set.pin.change"), services)
    , m_services(services)
{
    setObjectName(QStringLiteral("pin-change"));
    setFixedWidth(420);
    m_pin = pinLine(QStringLiteral("pin-new"));
    m_repeat = pinLine(QStringLiteral("pin-repeat"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("pin-password"));
    m_password->setEchoMode(QLineEdit::Password);
    decorateSettingsField(m_password);
    content()->addWidget(new FieldBox(orv::tr("pin.setup.pin"), m_pin));
    content()->addWidget(new FieldBox(orv::tr("pin.setup.repeat"), m_repeat));
    content()->addWidget(new FieldBox(orv::tr("pin.setup.password"), m_password));
    // Starts empty and hidden; showError is what fills and reveals it.
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_banner->setObjectName(QStringLiteral("pin-error"));
    m_banner->hide();
    content()->addWidget(m_banner);
    // The button callbacks hold this guarded pointer instead of the bare object, so a press that
    // arrives after the dialog's destruction does nothing.
    QPointer<PinChangeDialog> self(this);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_submit = Btn::primary(orv::tr("pin.setup.submit"), {.key = QStringLiteral("pin-submit"), .onPressed = [self] {
                                                              if (self)
                                                                  self->submit();
                                                          }});
    addAction(m_submit);
    // Leaving with typed input asks first; what is typed here is never kept (a PIN and a password).
    watchEdits(this);
}

// The first failing check wins: format, then weakness, then the repeat. 12345 gives
// pin.setup.format even if the repeat matches, and isWeakPin is therefore asked only about strings
// of exactly six digits.
QString PinChangeDialog::localCheck(const QString &pin, const QString &repeat)
{
    // Anchoring makes the pattern cover the whole string; without it 1234567 would match, as it
    // contains six digits. The expression is static, so it is built once.
    static const QRegularExpression sixDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    if (!sixDigits.match(pin).hasMatch())
        return QStringLiteral("pin.setup.format");
    if (isWeakPin(pin))
        return QStringLiteral("pin.setup.weak");
    if (repeat != pin)
        return QStringLiteral("pin.setup.mismatch");
    return {};
}

// Keeps the text for error() as well as showing it. An empty text hides the banner, which is how
// runSubmit clears an earlier refusal before a new try.
void PinChangeDialog::showError(const QString &text)
{
    m_error = text;
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
}

void PinChangeDialog::submit()
{
    // Tested before the local checks, so a press during a running change neither touches the
    // banner nor starts another write.
    if (isBusy())
        return;
    const QString check = localCheck(m_pin->text(), m_repeat->text());
    if (!check.isEmpty()) {
        showError(trKey(check));
        return;
    }
    // The coroutine takes the three texts by value, so later typing in the fields cannot alter
    // what is being sent.
    spawn(runSubmit(m_pin->text(), m_repeat->text(), m_password->text()), "change the PIN");
}

// Turns the answer into m_end. Done gives Changed and the code REAUTH_REQUIRED gives Reauth, and
// both close a visible dialog; another error leaves m_end as it was and shows its text, so the
// user can try again.
QCoro::Task<> PinChangeDialog::runSubmit(QString pin, QString repeat, QString password)
{
    QPointer<PinChangeDialog> self(this);
    SessionController *session = m_services.session;
    // Either the session or its PIN service may be absent. Both cases end here with the network
    // message, before a write is started.
    ServerPinService *service = session ? session->pin() : nullptr;
    if (!service) {
        showError(orv::tr("c.err.NETWORK"));
        co_return;
    }
    // The service may be replaced while the call runs: keep it alive.
    const std::shared_ptr<ServerPinService> keep = service->shared_from_this();
    showError(QString());
    // The lambda copies the shared pointer and the strings, so the call itself needs nothing from
    // the dialog.
    auto sending = keyedWrite()->sendOnce([keep, pin, repeat, password] { return keep->setPin(pin, repeat, password); });
    // Asked after the write was handed over and before it is awaited, so the button can look busy
    // during the call. A QCoro task runs from its creation and may already have finished here,
    // hence isBusy() and not a plain true.
    m_submit->setBusy(isBusy());
    const WriteAnswer<void> answer = co_await std::move(sending);
    // A skipped write changes nothing here: the button, the banner and m_end stay as they are.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_submit->setBusy(false);
    // The outcome is stored before the visibility test below, so changePin still finds it when the
    // dialog was closed before the answer came.
    if (answer.end == WriteEnd::Done)
        m_end = PinChangeEnd::Changed;
    else if (answer.error && answer.error->code == u"REAUTH_REQUIRED")
        m_end = PinChangeEnd::Reauth;
    settle(answer);
    // With the dialog off the screen, neither done() nor the banner is used; changePin handles the
    // outcome from m_end.
    if (!isVisible())
        co_return;
    // Closes as Rejected because the PIN was not changed. The caller tells this from a plain
    // cancel by end(), not by the dialog's result code.
    if (m_end == PinChangeEnd::Reauth) {
        done(QDialog::Rejected);
        co_return;
    }
    if (m_end == PinChangeEnd::Changed) {
        done(QDialog::Accepted);
        co_return;
    }
    showError(answer.text());
}

PinSection::PinSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-pin"));
    // One write object serves the revoke buttons of all rows, and the section owns it as its
    // parent.
    m_revoke = new KeyedWrite(services, this);
    SessionController *session = services.session;
    // Without a session the card is still built, from a default policy and an empty device id.
    // Both are read once, so the rows show the values from the time of construction.
    const LockPolicy policy = session ? session->caps().policy : LockPolicy();
    const QString uid = session ? session->deviceUid().value_or(QString()) : QString();
    QPointer<PinSection> self(this);

    auto *body = new QWidget;
    auto *rows = lay::column(body, Space::kS);
    rows->addWidget(new SettingsRow(orv::tr("set.pin.device"),
                                    SystemInfo::computerLabel(),
                                    new ShellGlyphView(ShellGlyph::Dashboard, Pal::muted(), 22)));
    rows->addWidget(settingsDivider());
    auto *uidRow = new SettingsRow(orv::tr("set.pin.deviceId"), shortDeviceUid(uid),
                                   new ShellGlyphView(ShellGlyph::PersonCheck, Pal::muted(), 22));
    uidRow->setObjectName(QStringLiteral("settings-device-id"));
    rows->addWidget(uidRow);
    rows->addWidget(settingsDivider());
    // The idle time is stored in seconds and shown through a whole-number division by 60: 300
    // becomes 5, and 90 becomes 1.
    auto *policyRow = new SettingsRow(orv::tr("set.pin.policy"),
                                      orv::tr("b.set.pin.policy.hint", {{"len", QString::number(policy.pinLength)},
                                                                         {"idle", QString::number(policy.idleLockSeconds / 60)},
                                                                         {"max", QString::number(policy.maxPinAttempts)},
                                                                         {"block", QString::number(policy.pinBlockMinutes)}}),
                                      new StatusPill(orv::tr("set.pin.mode.server"), Tone::Success, false, true));
    policyRow->setObjectName(QStringLiteral("settings-pin-policy"));
    rows->addWidget(policyRow);
    auto *note = new InfoBanner(orv::tr("lock.offline") + u' ' + orv::tr("lock.exportNote"), Tone::Info, Glyph::InfoCircle);
    note->setObjectName(QStringLiteral("settings-lock-note"));
    rows->addWidget(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn::secondary(orv::tr("nav.lock"), {.icon = Glyph::Padlock, .key = QStringLiteral("settings-lock"),
                                                            .onPressed = [session] {
                                                                if (session)
                                                                    session->lock();
                                                            }}));
    buttons->addWidget(Btn::primary(orv::tr("set.pin.change"), {.icon = Glyph::LockPerson, .key = QStringLiteral("pin-change"),
                                                                .onPressed = [self] {
                                                                    if (self)
                                                                        spawn(self->changePin(), "change the PIN");
                                                                }}));
    rows->addLayout(buttons);

    OrvApi *api = services.api;
    m_devices = new AsyncView<std::vector<Device>>(
        [api] { return loadOwnDevices(api); },
        [self](const std::vector<Device> &rows, std::function<void()>) -> QWidget * {
            // The view expects a widget in return, so a section that is already gone yields an
            // empty one instead of a null pointer.
            return self ? self->buildDevices(rows) : new QWidget;
        },
        AsyncViewArgs{.compact = true});

    auto *column = lay::column(this, Space::kXl);
    column->addWidget(new SettingsCard(orv::tr("set.pin"), orv::tr("b.set.pin.subtitle"), body));
    column->addWidget(new SettingsCard(orv::tr("b.set.myDevices"), orv::tr("b.set.myDevices.sub"), m_devices));
}

// Makes the table anew for each loaded list. The cell lambdas copy the uid and the guarded
// pointer, as they outlive this call.
QWidget *PinSection::buildDevices(const std::vector<Device> &rows)
{
    if (rows.empty())
        return new EmptyState(false, QString(), {}, true);
    const QString uid = m_services.session ? m_services.session->deviceUid().value_or(QString()) : QString();
    QPointer<PinSection> self(this);
    std::vector<Col<Device>> cols;
    cols.push_back({orv::tr("set.pin.device"),
                    [uid](const Device &d) -> QWidget * {
                        // Empty parts are left out before joining, so a device without an app
                        // version shows just its platform, with no trailing separator. A device
                        // without a name takes its platform as the first line.
                        QStringList under;
                        for (const QString &p : {d.platform, d.appVersion})
                            if (!p.isEmpty())
                                under << p;
                        return new TwoLine(d.name.isEmpty() ? d.platform : d.name, under.join(QStringLiteral(" · ")), Tx::cell(),
                                           !uid.isEmpty() && d.deviceUid == uid);
                    },
                    3});
    cols.push_back({orv::tr("b.set.dev.lastUnlock"),
                    [](const Device &d) -> QWidget * {
                        return new TextLine(d.lastUnlockAt ? Fmt::dateTime(*d.lastUnlockAt) : QStringLiteral("—"), Tx::tnum(Tx::cellMuted()));
                    },
                    2});
    cols.push_back({orv::tr("list.status"),
                    [uid](const Device &d) -> QWidget * {
                        // The test for an empty uid matters: without it, a missing session id
                        // would match a device whose own uid is empty and mark it as this
                        // computer.
                        const bool mine = !uid.isEmpty() && d.deviceUid == uid;
                        const bool revoked = d.status == u"revoked";
                        // This computer takes precedence over the status, so its pill reads
                        // b.set.dev.thisPc in the success tone whatever the status says. Only
                        // other devices that are revoked turn neutral.
                        const QString text = orv::tr(mine ? "b.set.dev.thisPc" : revoked ? "b.set.dev.revoked" : "b.set.dev.active");
                        return pinCell(new StatusPill(text, revoked && !mine ? Tone::Neutral : Tone::Success, false, true));
                    },
                    1, 130});
    cols.push_back({QString(),
                    [uid, self](const Device &d) -> QWidget * {
                        const bool mine = !uid.isEmpty() && d.deviceUid == uid;
                        // No button for this computer or for a device already revoked; the null
                        // return leaves their cell without a widget.
                        if (mine || d.status == u"revoked")
                            return nullptr;
                        // The device is copied into the callback, because the reference is only
                        // good for this call while the press comes later.
                        return pinCell(Btn::ghost(orv::tr("b.set.dev.revoke"),
                                                  {.dense = true, .key = QStringLiteral("my-device-revoke-") + QString::number(d.id),
                                                   .onPressed = [self, d] {
                                                       if (self)
                                                           spawn(self->revoke(d), "revoke a device");
                                                   }}),
                                       true);
                    },
                    1, 120, kAlignNumeric});
    OrvTableArgs<Device> args;
    args.rowHeight = 46;
    args.shrinkWrap = true;
    return new OrvTable<Device>(std::move(cols), rows, std::move(args));
}

// Runs the dialog and then acts on its end(). Changed gives a toast and locks the session under
// the new PIN's own reason key; Reauth leads to a question; Cancelled has no further step of its
// own.
QCoro::Task<> PinSection::changePin()
{
    QPointer<PinSection> self(this);
    // Held in the coroutine frame, as host() and end() are still read after the dialog has
    // finished showing.
    const WriteDialogPtr<PinChangeDialog> dialog(new PinChangeDialog(this, m_services));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd shown = co_await std::move(showing);
    // The section can no longer carry a toast, so the result goes to the dialog's host, along with
    // the text for success. Members must not be touched on this path.
    if (!self) {
        reportUnseenEnd(dialog->host(), shown, orv::tr("pin.setup.done"));
        co_return;
    }
    SessionController *session = m_services.session;
    const PinChangeEnd end = dialog->end();
    // A change that ended after the dialog was closed still locks; a refusal nobody saw is told here.
    if (end == PinChangeEnd::Cancelled)
        reportUnseenEnd(this, shown);
    if (end == PinChangeEnd::Changed) {
        Toast::show(this, orv::tr("pin.setup.done"));
        if (session)
            session->lock(std::nullopt, QStringLiteral("b.set.pin.changedLock"));
    } else if (end == PinChangeEnd::Reauth) {
        const QString text = orv::tr("b.set.reauth.text", {{"msg", orv::tr("c.err.REAUTH_REQUIRED")}});
        QCoro::Task<bool> ask = confirmDialog(this, orv::tr("b.set.reauth.title"), text, orv::tr("b.set.reauth.go"));
        const bool go = co_await std::move(ask);
        // The question was a second wait, so the section is tested again. Declining leaves the PIN
        // and the session as they are.
        if (self && go && session)
            session->reauthForPin();
    }
}

QCoro::Task<> PinSection::revoke(Device device)
{
    QPointer<PinSection> self(this);
    QCoro::Task<std::optional<QString>> ask =
        reasonDialog(this, orv::tr("b.set.dev.revoke.title"), orv::tr("b.set.dev.revoke.text"), orv::tr("b.set.dev.revoke"));
    const std::optional<QString> reason = co_await std::move(ask);
    // No value means the reason dialog was left without an answer, and nothing is sent.
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = device.id;
    const QString why = *reason;
    // Captures the client, id and reason by copy rather than the section, so the running call does
    // not depend on this widget.
    auto sending = m_revoke->sendOnce([api, id, why] { return api->revokeDevice(id, why); });
    const auto answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    answer.report(this);
    // The rows are not edited locally: the reload brings the new status, which changes the pill
    // and removes the revoke button. After a failure the list stays as shown.
    if (answer.end == WriteEnd::Done)
        co_await m_devices->reload();
}

} // namespace orv
