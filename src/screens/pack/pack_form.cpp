#include "screens/pack/pack_form.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/pack/pack_errors.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/fields/edit_watch.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

// Taller forms scroll inside the dialog.
constexpr int kPackFormMaxHeight = 560;
// The tallest a form's dialog grows: it stands whole on a 1366 × 768 screen.
constexpr int kPackDialogMaxHeight = 640;
constexpr int kPackWindowMargin = 16;
// The fields keep at least this much room, however much the rest takes.
constexpr int kPackFormMinHeight = 160;

} // namespace

PackForm::PackForm(QWidget *context, PackFormSetup setup, SessionController &session)
    : GuardedDialog(context, setup.title, &session.drafts(), setup.dialogName)
    , m_setup(std::move(setup))
    , m_write(new KeyedWrite(session, this))
{
    setObjectName(QStringLiteral("f2g-form"));
    if (!m_setup.hint.isEmpty()) {
        auto *hint = new PlainLabel(m_setup.hint, Tx::bodyMuted().withSize(13).withColor(Pal::muted()));
        hint->setObjectName(QStringLiteral("f2g-form-hint"));
        hint->setWordWrap(true);
        hint->setFixedWidth(m_setup.width);
        content()->addWidget(hint);
        content()->addSpacing(14);
    }

    m_body = new QWidget;
    auto *column = lay::column(m_body, Space::kL);
    m_fieldsBox = new QWidget;
    m_fields = lay::column(m_fieldsBox, Space::kL);
    column->addWidget(m_fieldsBox);
    column->addStretch(1);

    m_scroll = lay::scrollArea(m_body, lay::ScrollBars::VerticalOnly);
    m_scroll->setObjectName(QStringLiteral("f2g-form-scroll"));
    // The fields stand on the dialog's own background.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_body->setFixedWidth(m_setup.width);
    m_scroll->setFixedWidth(m_setup.width + m_scroll->verticalScrollBar()->sizeHint().width());
    content()->addWidget(m_scroll);
    // The form's error stands under the fields, outside their scrolling, right above the buttons: it is
    // seen whatever part of a long form is in view.
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_banner->setObjectName(QStringLiteral("f2g-form-error"));
    m_banner->setFixedWidth(m_setup.width);
    m_banner->hide();
    content()->addSpacing(8);
    content()->addWidget(m_banner);

    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("f2g-form-cancel"),
                                                      .onPressed = [this] { closeGuarded(); }});
    addAction(m_cancel);
    const QString submitKey = m_setup.submitKey.isEmpty() ? QStringLiteral("f2g-form-submit") : m_setup.submitKey;
    m_submit = new Btn(m_setup.submitLabel.isEmpty() ? orv::tr("btn.save") : m_setup.submitLabel,
                       m_setup.danger ? BtnKind::Danger : BtnKind::Primary,
                       {.key = submitKey, .onPressed = [this] { submit(); }});
    addAction(m_submit);
    connect(m_write, &KeyedWrite::changed, this, &PackForm::rebuild);
    connect(m_write, &KeyedWrite::settled, this, [this](bool carriedOut) {
        // The status check ended a write the server worked on: done, the form has nothing left to send;
        // not done, the fields are free and the next press is a new write.
        m_error = carriedOut ? orv::tr("pending.done") : orv::tr("pending.notDone");
        m_carriedOut = carriedOut;
        rebuild();
    });
}

PackForm::~PackForm() = default;

FieldBox *PackForm::field(const QString &label, QWidget *child, const QString &serverName, bool required,
                         std::optional<QString> hint)
{
    auto *box = new FieldBox(label, child, required, std::nullopt, std::move(hint));
    if (!serverName.isEmpty()) {
        box->setObjectName(QStringLiteral("f2g-field-") + serverName);
        m_fieldBoxes.emplace_back(box, serverName);
        // The server's message spoke of the value that was sent: it goes once the user changes it.
        onUserEdit(child, box, [this, serverName] {
            if (m_fieldErrors.remove(serverName) > 0)
                rebuild();
        });
    }
    m_fields->addWidget(box);
    return box;
}

void PackForm::onRebuild(std::function<void(const PackFieldErrors &)> hook)
{
    m_hooks.push_back(std::move(hook));
}

void PackForm::update(const std::function<void()> &change)
{
    if (change)
        change();
    rebuild();
}

void PackForm::dropRefusal()
{
    // An unclear send keeps its words: they say why the fields are locked.
    if (m_write->inputsLocked() || m_error.isEmpty())
        return;
    m_error.clear();
    m_fieldErrors.clear();
    rebuild();
}

void PackForm::finishBuild()
{
    watchEdits(m_body);
    rebuild();
}

bool PackForm::isBusy() const
{
    return m_write->isBusy();
}

const KeyedWrite &PackForm::keyedWrite() const
{
    return *m_write;
}

bool PackForm::tookWrite() const
{
    return m_lastEnd && (m_lastEnd->end == WriteEnd::Done || m_lastEnd->end == WriteEnd::Approval);
}

void PackForm::rebuild()
{
    const bool busy = m_write->isBusy();
    m_banner->setText(m_error);
    m_banner->setVisible(!m_error.isEmpty());
    for (const auto &[box, name] : m_fieldBoxes) {
        if (!box)
            continue;
        const auto it = m_fieldErrors.constFind(name);
        box->setError(it == m_fieldErrors.constEnd() ? std::nullopt : std::optional<QString>(*it));
    }
    m_submit->setBusy(busy);
    m_submit->setEnabled(!busy && !m_phoneSent && !m_carriedOut);
    m_cancel->setEnabled(!busy);
    // After an unclear end only the same write may go again: the fields stay as they were sent.
    m_fieldsBox->setEnabled(!m_write->inputsLocked());
    for (const auto &hook : m_hooks)
        hook(m_fieldErrors);
    if (isVisible())
        fitHeight();
}

void PackForm::fitHeight()
{
    // The fields' height at the form's width (wrapping texts included), up to the cap; beyond it the
    // fields scroll. Measured once they are shown: a widget not yet shown counts as empty in a layout.
    QLayout *layout = m_body->layout();
    layout->invalidate();
    layout->activate();
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(m_setup.width)
                                                   : layout->totalSizeHint().height();
    // The whole dialog stays within kPackDialogMaxHeight and inside its window, buttons and error
    // included: what does not fit scrolls.
    const int chrome = std::max(0, sizeHint().height() - m_scroll->height());
    int cap = std::min(kPackFormMaxHeight, kPackDialogMaxHeight - chrome);
    if (host() && host()->isVisible())
        cap = std::min(cap, host()->height() - 2 * kPackWindowMargin - chrome);
    const int height = std::clamp(wanted, 1, std::max(kPackFormMinHeight, cap));
    if (m_scroll->height() == height && m_scroll->minimumHeight() == height)
        return;
    m_scroll->setFixedHeight(height);
    adjustSize();
}

void PackForm::showEvent(QShowEvent *event)
{
    fitHeight();
    GuardedDialog::showEvent(event);
}

void PackForm::reject()
{
    // A running submit keeps the dialog: its outcome must reach the user, and a second opening would
    // send the same write under a new key.
    if (m_write->isBusy())
        return;
    GuardedDialog::reject();
}

void PackForm::submit()
{
    if (m_write->isBusy() || m_phoneSent || m_carriedOut || !m_sender)
        return;
    if (m_setup.validate) {
        if (const std::optional<QString> message = m_setup.validate(); message && !message->isEmpty()) {
            m_error = *message;
            rebuild();
            return;
        }
    }
    m_error.clear();
    m_fieldErrors.clear();
    spawn(run(), "pack form submit");
}

QCoro::Task<> PackForm::run()
{
    QPointer<PackForm> self(this);
    auto sending = m_sender(m_write);
    rebuild();
    const WriteReport end = co_await std::move(sending);
    if (!self)
        co_return;
    if (end.end == WriteEnd::Skipped) {
        rebuild();
        co_return;
    }
    m_lastEnd = end;
    switch (end.end) {
    case WriteEnd::Done:
    case WriteEnd::Approval:
        if (isVisible())
            closeSaved(end.end == WriteEnd::Done ? QDialog::Accepted : QDialog::Rejected);
        break;
    case WriteEnd::PhoneConfirm:
        m_phoneSent = true;
        m_error = end.text();
        break;
    default:
        m_error = end.text();
        if (end.error && end.error->fields) {
            for (const auto &[name, messages] : *end.error->fields)
                if (!messages.isEmpty())
                    m_fieldErrors.insert(name, messages.first());
        }
        break;
    }
    rebuild();
    Q_EMIT settled();
}

namespace packdetail {

void LaterDelete::operator()(PackForm *form) const
{
    if (form)
        form->deleteLater();
}

SessionController *sessionFor(QWidget *context)
{
    Services *services = context ? ServicesScope::find(context) : nullptr;
    return services ? services->session : nullptr;
}

void reportHeld(QWidget *context, bool stored)
{
    if (context && stored)
        Toast::show(context, orv::tr("c.write.keptUnsent"), Tone::Info);
}

void reportEnd(QWidget *context, const WriteReport &end, bool closedWhileBusy)
{
    if (!context)
        return;
    if (end.end == WriteEnd::Approval && end.approval) {
        showApprovalSent(context, *end.approval);
        return;
    }
    if (!closedWhileBusy)
        return;
    // The dialog went away while the write ran: its end would otherwise reach nobody.
    if (end.end == WriteEnd::Done)
        return;
    if (end.end == WriteEnd::PhoneConfirm) {
        Toast::show(context, end.text(), Tone::Info);
        return;
    }
    end.report(context);
}

} // namespace packdetail

} // namespace orv
