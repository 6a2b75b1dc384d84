/*
 * Shows the customer notification settings and the journal of sent messages as two sub-tabs, of
 * which one exists at a time. The policy view builds its widgets from a loaded policy; each
 * switch, limit or template edit becomes a partial JSON change that goes through patch(), and a
 * stored change makes the view load the policy again. The journal lists messages page by page,
 * opens one in a detail dialog and can ask the server to send one again. Requests and dialogs run
 * as coroutines that may outlive their widget, so they hold a QPointer to it and test it after a
 * wait before touching members.
 */
#include "screens/notifications/notify_tab.h"

#include "api/models/capabilities.h"
#include "api/notification_placeholders.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/notifications/notify_rules.h"
#include "screens/pack/pack_parts.h"
#include "theme/metrics.h"
#include "widgets/layout_kit.h"
#include "widgets/titled_card.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// Without a session the question is put to default capabilities, so the views can be built either
// way.
bool notifyManageOf(const Services &services)
{
    return notifyManageOf(services.session ? services.session->caps() : Capabilities());
}

// Works from the api pointer alone, so a running load does not reach into the view that started
// it.
QCoro::Task<CustomerNotificationPolicyModel> loadNotifyPolicy(OrvApi *api)
{
    auto task = api->customerNotificationPolicy();
    CustomerNotificationPolicyModel policy = co_await std::move(task);
    co_return policy;
}

// The stretch after the pill takes the spare width, so the pill keeps its own size at the left of
// a wide cell.
QWidget *leftPill(StatusPill *pill)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Lets the template editor send through a view that may be gone by then: the answer is false in
// that case, which the editor treats as not stored. Both arguments are held by value in the
// coroutine's frame.
QCoro::Task<bool> patchVia(QPointer<NotifyPolicyView> view, Json change)
{
    if (!view)
        co_return false;
    auto task = view->patch(std::move(change));
    const bool stored = co_await std::move(task);
    co_return stored;
}

KeyValue *notifyPair(const QString &label, const QString &value, int width)
{
    auto *kv = new KeyValue(label, value);
    kv->setFixedWidth(width);
    return kv;
}

} // namespace

// An empty `send` opens the editor for reading and previewing, with saving disabled. The title
// uses `event` in the base initialiser, which runs before m_event takes the string by move; the
// policy is needed during construction alone.
TemplateEditorDialog::TemplateEditorDialog(QWidget *context, Services &services,
                                           CustomerNotificationPolicyModel policy, QString event,
                                           std::function<QCoro::Task<bool>(Json)> send)
    : OrvDialog(context, orv::tr("ref.n.tpl.title", {{"event", notifEventText(event)}}))
    , m_services(services)
    , m_event(std::move(event))
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("notify-template-dialog"));
    setFixedWidth(640);
    auto *hint = new PlainLabel(orv::tr("ref.n.tpl.hint"), Tx::caption());
    hint->setWordWrap(true);
    content()->addWidget(hint);
    content()->addSpacing(8);
    const QString fallback = defaultTemplate(policy, m_event);
    auto *def = new PlainLabel(orv::tr("ref.n.tpl.default") + QStringLiteral(": ") + fallback, Tx::caption());
    def->setObjectName(QStringLiteral("notify-template-default"));
    def->setWordWrap(true);
    content()->addWidget(def);
    content()->addSpacing(8);
    // Three rows and one more as the text grows.
    PackTextField *box =
        packText({.hint = fallback, .key = QStringLiteral("notify-template-text"), .lines = 3});
    // The field starts with the stored text, not with the default. When nothing is stored it stays
    // empty and shows the default as its hint, so opening and saving does not turn the default
    // into an own text.
    box->setText(storedTemplate(policy, m_event));
    m_field = box->textBox();
    // Tab moves on to the next control instead of putting a tab character into the message.
    m_field->setTabChangesFocus(true);
    content()->addWidget(box);
    m_problem = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_problem->setObjectName(QStringLiteral("notify-template-error"));
    m_problem->hide();
    content()->addWidget(m_problem);
    // The problem spoke of the text that was there: it goes once the text changes.
    connect(m_field, &QPlainTextEdit::textChanged, m_problem, &QWidget::hide);
    content()->addSpacing(8);
    auto *previews = new QWidget;
    previews->setObjectName(QStringLiteral("notify-template-previews"));
    m_previewColumn = new QVBoxLayout(previews);
    m_previewColumn->setContentsMargins(0, 0, Space::kM, 0);
    m_previewColumn->setSpacing(Space::kS);
    m_previewColumn->addStretch(1);
    // Several languages of a long message scroll inside the dialog instead of pushing it off the window.
    auto *scroll = lay::scrollArea();
    scroll->setObjectName(QStringLiteral("notify-template-preview-scroll"));
    // The previews stand on the dialog's own white, not on the scroll area's window colour.
    QPalette white = previews->palette();
    white.setColor(QPalette::Window, Pal::white());
    for (QWidget *w : {static_cast<QWidget *>(scroll->viewport()), previews}) {
        w->setPalette(white);
        // A plain widget does not paint its palette's window colour by itself; without this flag
        // the white set above would have no effect on the previews.
        w->setAutoFillBackground(true);
    }
    scroll->setWidget(previews);
    scroll->setFixedHeight(220);
    // Hidden until showPreviews() has something to show, so the dialog opens without an empty
    // 220-pixel gap.
    scroll->hide();
    content()->addWidget(scroll);

    m_preview =
        Btn::secondary(orv::tr("ref.n.tpl.preview"), {.icon = Glyph::Search,
                                                      .key = QStringLiteral("notify-template-preview"),
                                                      .onPressed = [this] { preview(); }});
    addAction(m_preview);
    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("notify-template-cancel"),
                                                     .onPressed = [this] { reject(); }}));
    m_save = Btn::primary(orv::tr("ref.n.tpl.save"),
                          {.key = QStringLiteral("notify-template-save"), .onPressed = [this] { save(); }});
    // Follows whether a sender was given; save() tests the same thing again before it does
    // anything.
    m_save->setEnabled(bool(m_send));
    addAction(m_save);
}

// One preview runs at a time: presses during a request are dropped. The text is trimmed first, as
// templateChange() also trims what is saved, so the counts in the preview leave out blank ends.
void TemplateEditorDialog::preview()
{
    if (m_previewing)
        return;
    spawn(runPreview(m_field->toPlainText().trimmed()), "preview a customer notification");
}

QCoro::Task<> TemplateEditorDialog::runPreview(QString text)
{
    // The dialog can be deleted while the request runs. Members are read before the wait, and
    // after it nothing of the dialog is touched until this pointer has been tested.
    QPointer<TemplateEditorDialog> self(this);
    m_previewing = true;
    m_preview->setBusy(true);
    // The failure is carried out of the catch block, so success and failure share the same test of
    // `self` and the same reset of the busy state.
    std::exception_ptr failure;
    std::vector<NotificationPreview> answer;
    try {
        auto task = m_services.api->previewCustomerNotification(m_event, text);
        answer = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_previewing = false;
    m_preview->setBusy(false);
    // On a failure the previews of an earlier request stay on screen, because m_previews is
    // replaced further down.
    if (failure) {
        Toast::error(this, failure);
        co_return;
    }
    m_previews = std::move(answer);
    showPreviews();
}

// Checks the placeholders locally first and starts a request when all are known. A second press
// while the button is busy does nothing.
void TemplateEditorDialog::save()
{
    if (!m_send || m_save->isBusy())
        return;
    // A placeholder the server does not fill would reach customers as it stands: it is refused here.
    const QStringList unknown = unknownNotificationPlaceholders(m_field->toPlainText());
    if (!unknown.isEmpty()) {
        // All unknown names go into one message, separated by spaces, so they can be corrected in
        // one pass.
        m_problem->setText(orv::tr("ref.n.tpl.unknown", {{"names", unknown.join(u' ')}}));
        m_problem->show();
        return;
    }
    spawn(runSave(m_field->toPlainText()), "save a notification template");
}

QCoro::Task<> TemplateEditorDialog::runSave(QString text)
{
    QPointer<TemplateEditorDialog> self(this);
    m_save->setBusy(true);
    // A copy in this frame keeps the callable alive through the wait even if the dialog, and
    // m_send with it, is destroyed meanwhile.
    const auto send = m_send;
    auto sending = send(templateChange(m_event, text));
    const bool stored = co_await std::move(sending);
    if (!self)
        co_return;
    // The button is released before the result is looked at. If the change was not stored, the
    // dialog stays open with the text as typed, ready for another try; patch() has shown the
    // reason on the view.
    m_save->setBusy(false);
    if (!stored)
        co_return;
    // Set before accept(), so whoever reacts to the dialog closing already finds the saved text.
    m_saved = text;
    accept();
}

// Rebuilds the column from m_previews, one heading and one text per language. The column is
// emptied first, and its trailing stretch is added again at the end to keep the labels at the top.
void TemplateEditorDialog::showPreviews()
{
    lay::clear(m_previewColumn);
    for (const NotificationPreview &p : m_previews) {
        auto *heading = new PlainLabel(previewHeading(p), Tx::bodyStrong());
        heading->setObjectName(QStringLiteral("notify-preview-") + p.lang);
        m_previewColumn->addWidget(heading);
        auto *text = new PlainLabel(p.text, Tx::body());
        text->setWordWrap(true);
        // A wrapped label's height depends on its width, so it is worked out for 640 - 48 - 8 =
        // 584 pixels. The 640 is the fixed width set in the constructor; the two have to change
        // together.
        text->setMinimumHeight(text->heightForWidth(640 - 48 - 8));
        m_previewColumn->addWidget(text);
    }
    m_previewColumn->addStretch(1);
    // Found by the object name given in the constructor, so the two strings must match. An empty
    // answer hides the area again.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("notify-template-preview-scroll")))
        scroll->setVisible(!m_previews.empty());
    // Showing or hiding the scroll area changes the height the dialog needs, so it is fitted anew.
    adjustSize();
}

// The right to change things is read once, here. A view that is already open does not follow a
// later change of rights; a newly made one does.
NotifyPolicyView::NotifyPolicyView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_manage(notifyManageOf(services))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("notify-policy"));
    // This is what disables the switches when a change starts and enables them when it ends,
    // whichever control began it.
    connect(m_write, &KeyedWrite::changed, this, [this] { setBusy(m_write->isBusy()); });
    OrvApi *api = services.api;
    // The first function fetches a policy and the second turns it into widgets. patch() later
    // gives the view a new reload key to make it run both again.
    m_view = new AsyncView<CustomerNotificationPolicyModel>(
        [api] { return loadNotifyPolicy(api); },
        [this](const CustomerNotificationPolicyModel &p, std::function<void()>) { return build(p); },
        {.reloadKey = 0});
    m_view->setObjectName(QStringLiteral("notify-policy-view"));
    auto *column = lay::column(this);
    column->addWidget(m_view, 1);
}

NotifyPolicyView::~NotifyPolicyView() = default;

bool NotifyPolicyView::isBusy() const
{
    return m_write->isBusy();
}

void NotifyPolicyView::setBusy(bool busy)
{
    // The general and channel switches follow the busy flag: they are drawn again from the policy.
    const bool usable = m_manage && !busy;
    // build() marks the general, channel and event switches alike with this property, and
    // findChildren() searches the whole tree, so the switches inside the table are reached too.
    for (LabelledSwitch *s : findChildren<LabelledSwitch *>())
        if (s->property("generalSwitch").toBool()) {
            s->setEnabled(usable);
        }
}

// Makes the complete body from one policy: general card, channels and events table. Nothing is
// updated piece by piece, so after a reload the controls show what the server holds.
QWidget *NotifyPolicyView::build(const CustomerNotificationPolicyModel &p)
{
    // Read at build time as well, because setBusy() reaches just the switches that exist when it
    // runs; those built while a write is under way must start disabled.
    const bool usable = m_manage && !isBusy();
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kL);

    // General.
    auto *general = new QWidget;
    auto *flow = new FlowLayout(general, 24, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *enabled = new LabelledSwitch(
        orv::tr("ref.n.enabled"), p.enabled, [this](bool on) { switchSending(on); }, m_manage);
    enabled->setObjectName(QStringLiteral("notify-enabled"));
    enabled->setProperty("generalSwitch", true);
    enabled->setEnabled(usable);
    flow->addWidget(enabled);
    auto *pause = new LabelledSwitch(
        orv::tr("ref.n.pause"), p.paused, [this](bool on) { setPaused(on); }, m_manage);
    pause->setObjectName(QStringLiteral("notify-pause"));
    pause->setProperty("generalSwitch", true);
    pause->setEnabled(usable);
    flow->addWidget(pause);
    // The reason and the end of the pause may each be missing; a missing one leaves an empty
    // string in the line.
    if (p.paused) {
        auto *why = new PlainLabel(
            p.pauseReason.value_or(QString()) + u' ' + p.pauseUntil.value_or(QString()), Tx::bodyMuted());
        why->setObjectName(QStringLiteral("notify-pause-reason"));
        flow->addWidget(why);
    }
    flow->addWidget(notifyPair(orv::tr("ref.n.sendTime"), p.sendTime, 220));
    std::vector<std::pair<qint64, QString>> limits;
    for (qint64 l : kNotifyDailyLimits)
        limits.emplace_back(l, dailyLimitText(l));
    auto *limit =
        new SelectField<qint64>(p.dailyLimitPerCustomer, limits, [this](const qint64 &l) { chooseLimit(l); });
    // chooseLimit() finds the field by this name when it has to put the stored value back.
    limit->setObjectName(QStringLiteral("notify-limit"));
    auto *limitBox = new QWidget;
    auto *limitColumn = lay::column(limitBox, Space::kXs);
    limitColumn->addWidget(new PlainLabel(orv::tr("ref.n.limit"), Tx::fieldLabel()));
    limitColumn->addWidget(limit);
    limitBox->setFixedWidth(220);
    flow->addWidget(limitBox);
    auto *generalCard = new TitledCard(orv::tr("ref.n.version", {{"v", QString::number(p.version)}}), general);
    generalCard->setObjectName(QStringLiteral("notify-general"));
    column->addWidget(generalCard);

    // Channels.
    auto *channels = new QWidget;
    auto *channelFlow = new FlowLayout(channels, 16, 8);
    channelFlow->setContentsMargins(0, 0, 0, 0);
    for (const char *c : kNotifyChannels) {
        // The handler below keeps its own copy of the channel code, since it runs long after the
        // loop has ended.
        const QString channel = QString::fromLatin1(c);
        auto *row = new QWidget;
        row->setFixedWidth(300);
        auto *line = lay::row(row);
        auto *sw = new LabelledSwitch(
            orv::tr(std::string("ref.n.ch.") + c), channelOn(p, channel),
            [this, channel](bool on) { setChannel(channel, on); }, m_manage);
        sw->setObjectName(QStringLiteral("notify-channel-") + channel);
        sw->setProperty("generalSwitch", true);
        sw->setEnabled(usable);
        line->addWidget(sw, 1);
        // Switched on and configured are separate facts: a channel can be on and still carry the
        // warning pill because the server reports no configuration for it.
        const bool configured = channelConfigured(p, channel);
        auto *pill = new StatusPill(orv::tr(configured ? "ref.n.ch.configured" : "ref.n.ch.notConfigured"),
                                    configured ? Tone::Success : Tone::Warning, false, true);
        pill->setObjectName(QStringLiteral("notify-channel-status-") + channel);
        line->addWidget(pill);
        channelFlow->addWidget(row);
    }
    column->addWidget(new TitledCard(orv::tr("ref.n.channels"), channels));

    // Events.
    std::vector<Col<QString>> cols;
    cols.push_back(
        {.title = orv::tr("ref.n.j.col.event"),
         .cell = [](const QString &e) { return cellText(oneLine(notifEventText(e))); },
         .flex = 3});
    // The same three codes as kNotifyEventFlags, here paired with their column widths. A code
    // added there gets no column until it is added here as well.
    const std::pair<const char *, int> flagCols[] = {{"enabled", 110}, {"sms", 90}, {"inapp", 90}};
    for (const auto &[flag, width] : flagCols) {
        const QString f = QString::fromLatin1(flag);
        // `p` is a reference argument, but the closure captures a copy of the policy. Cells made
        // after build() has returned therefore still read valid flags.
        cols.push_back({.title = orv::tr(std::string("ref.n.ev.") + flag),
                        .cell = [this, p, f](const QString &e) -> QWidget * {
                            auto *sw = new LabelledSwitch(
                                QString(), eventFlagOn(p, e, f),
                                [this, e, f](bool on) { setEventFlag(e, f, on); }, m_manage && !isBusy());
                            // Like the general switches, an event's switches rest while a change runs.
                            sw->setProperty("generalSwitch", true);
                            sw->setObjectName(QStringLiteral("notify-ev-") + e + u'-' + f);
                            return sw;
                        },
                        .width = width});
    }
    // Shows the own text or the default, whichever shownTemplate() picks, while the editor keeps
    // the two apart.
    cols.push_back({.title = orv::tr("ref.n.ev.template"),
                    .cell = [p](const QString &e) { return cellMuted(oneLine(shownTemplate(p, e))); },
                    .flex = 4});
    // This button does not depend on m_manage: a user without the right can still open the editor
    // to read and preview the template.
    cols.push_back({.title = QString(),
                    .cell = [this](const QString &e) -> QWidget * {
                        auto *box = new QWidget;
                        auto *line = lay::row(box);
                        line->addStretch(1);
                        line->addWidget(new IconBtn(Glyph::DataObject, orv::tr("ref.n.ev.template"),
                                                    {.key = QStringLiteral("notify-tpl-") + e,
                                                     .onPressed = [this, e] { editTemplate(e); }}));
                        return box;
                    },
                    .width = 60,
                    .align = kAlignNumeric});
    // The rows come from the policy, not from the fixed filter list of the journal, so an event
    // code the text table does not know still gets a row, labelled with its code.
    std::vector<QString> codes(p.eventCodes.begin(), p.eventCodes.end());
    auto *events =
        new OrvTable<QString>(std::move(cols), std::move(codes), {.rowHeight = 40, .shrinkWrap = true});
    events->setObjectName(QStringLiteral("notify-events"));
    column->addWidget(new TitledCard(orv::tr("ref.n.events"), events));
    column->addStretch(1);

    auto *scroll = lay::scrollArea(body);
    return scroll;
}

void NotifyPolicyView::switchSending(bool on)
{
    // The right and the busy state are tested here too, so the rule holds even if the handler is
    // reached while the switch is enabled.
    if (m_manage && !isBusy())
        spawn(patch(enabledChange(on)), "switch customer notifications");
}

void NotifyPolicyView::setPaused(bool on)
{
    if (!m_manage || isBusy())
        return;
    // Pausing goes through a dialog that asks for a reason first; resuming needs no question and
    // is sent straight away.
    if (on)
        spawn(runPause(), "pause customer notifications");
    else
        spawn(patch(pauseChange(std::nullopt)), "resume customer notifications");
}

QCoro::Task<> NotifyPolicyView::runPause()
{
    QPointer<NotifyPolicyView> self(this);
    auto asking = reasonDialog(this, orv::tr("ref.n.pause"), orv::tr("ref.n.pause.reason"),
                               orv::tr("ref.n.pause"), false);
    const std::optional<QString> reason = co_await std::move(asking);
    // Three things can have happened while the dialog was open: the view went away, the user gave
    // no reason, or another change started. In each case nothing is sent.
    if (!self || !reason || isBusy())
        co_return;
    // The result is not needed here, since patch() itself shows both the success and the failure.
    auto sending = patch(pauseChange(reason));
    co_await std::move(sending);
}

void NotifyPolicyView::chooseLimit(qint64 limit)
{
    if (!m_manage) {
        // The choice does nothing: the field shows the stored limit again.
        if (m_view->hasData())
            if (auto *field = findChild<SelectField<qint64> *>(QStringLiteral("notify-limit")))
                field->setValue(m_view->data()->dailyLimitPerCustomer);
        return;
    }
    // Choosing "∞" arrives here as 0 and is sent as {"daily_limit_per_customer": 0}.
    spawn(patch(limitChange(limit)), "set the daily notification limit");
}

void NotifyPolicyView::setChannel(const QString &channel, bool on)
{
    // The change names this channel alone, so the state shown for the others is not sent back with
    // it.
    if (m_manage && !isBusy())
        spawn(patch(channelChange(channel, on)), "switch a notification channel");
}

void NotifyPolicyView::setEventFlag(const QString &event, const QString &flag, bool on)
{
    if (m_manage && !isBusy())
        spawn(patch(eventFlagChange(event, flag, on)), "switch a notification event");
}

// The one way a policy change leaves this view: the controls and the template editor all end up
// here. It gives true when the server stored the change, and it does the reporting, so callers
// need not show errors themselves.
QCoro::Task<bool> NotifyPolicyView::patch(Json change)
{
    QPointer<NotifyPolicyView> self(this);
    OrvApi *api = m_services.api;
    // The sender holds copies of the api pointer and the change, so it needs neither the view nor
    // this frame's variables when it is called.
    auto sending = m_write->sendOnce([api, change] { return api->updateCustomerNotificationPolicy(change); });
    const WriteAnswer<CustomerNotificationPolicyModel> answer = co_await std::move(sending);
    // With the view gone there is nowhere to report, yet the caller still learns the outcome: Done
    // gives true, anything else false. A skipped write gives false without a message, since
    // nothing was sent.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return answer.end == WriteEnd::Done;
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        co_return false;
    }
    // The version comes from the server's answer, so the toast names the policy as it is after
    // this change.
    Toast::show(this, orv::tr("ref.n.saved", {{"v", QString::number(answer.value->version)}}));
    // A key that differs from the last one makes the AsyncView load again, which redraws the
    // controls and the shown templates from the stored policy.
    ++m_reload;
    m_view->setReloadKey(m_reload);
    co_return true;
}

void NotifyPolicyView::editTemplate(const QString &event)
{
    // runTemplate() dereferences the loaded policy, so there is no editor until a policy has
    // arrived.
    if (m_view->hasData())
        spawn(runTemplate(event), "edit a notification template");
}

QCoro::Task<> NotifyPolicyView::runTemplate(QString event)
{
    QPointer<NotifyPolicyView> self(this);
    std::function<QCoro::Task<bool>(Json)> send;
    // Left empty without the right to manage, which the editor takes as read-only. Otherwise it
    // holds a weak pointer, as a save may still be running when this view is replaced.
    if (m_manage)
        send = [view = QPointer<NotifyPolicyView>(this)](Json change) {
            return patchVia(view, std::move(change));
        };
    // The editor gets its own copy of the policy, so a reload behind it does not change the texts
    // it was built from.
    auto dialog =
        std::make_unique<TemplateEditorDialog>(this, m_services, *m_view->data(), event, std::move(send));
    // open() returns at once. The wait on finished keeps this frame, and the dialog it owns, until
    // the user closes the dialog.
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

NotifyJournalView::NotifyJournalView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_manage(notifyManageOf(services))
    , m_retryWrite(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("notify-journal"));
    std::vector<std::pair<QString, QString>> statuses;
    // Each option pairs the code used for filtering with the text shown for it; the same is done
    // for the events below.
    for (const char *s : kNotifyFilterStatuses)
        statuses.emplace_back(QString::fromLatin1(s), notifStatusWord(QString::fromLatin1(s)));
    std::vector<std::pair<QString, QString>> events;
    for (const char *e : kNotifyFilterEvents)
        events.emplace_back(QString::fromLatin1(e), notifEventText(QString::fromLatin1(e)));
    OrvApi *api = services.api;
    // Starts at page 1 with 25 rows. The controller passed in is the handle through which
    // runRetry() reloads the list after a retry.
    m_list = new DataListPage<CustomerNotificationRow>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->customerNotifications(std::move(q)); },
        [this](const DataListPage<CustomerNotificationRow>::PageRef &) { return columns(); },
        {.initial = ListQuery(1, 25),
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("ref.n.j.filter.status"),
                      .options = statuses,
                      .allLabel = orv::tr("ref.n.j.filter.all"),
                      .width = 200},
                     {.key = QStringLiteral("event"),
                      .label = orv::tr("ref.n.j.filter.event"),
                      .options = events,
                      .allLabel = orv::tr("ref.n.j.filter.allEvents"),
                      .width = 220}},
         .onTap = [this](const CustomerNotificationRow &r) { openDetail(r); },
         .controller = &m_controller,
         .searchHint = orv::tr("ref.n.j.search"),
         .showTotals = true,
         .emptyText = orv::tr("ref.n.j.empty"),
         .key = QStringLiteral("notify-journal-list"),
         .rowKey =
             [](const CustomerNotificationRow &r) {
                 // Built from the row's id, like the names of its status pill and retry button, so
                 // they stay tied to the message and not to its position in the list.
                 return QStringLiteral("notify-row-") + QString::number(r.id);
             }});
    m_list->setObjectName(QStringLiteral("notify-journal-list"));
    auto *column = lay::column(this);
    column->addWidget(m_list, 1);
}

NotifyJournalView::~NotifyJournalView() = default;

std::vector<Col<CustomerNotificationRow>> NotifyJournalView::columns()
{
    using Row = CustomerNotificationRow;
    std::vector<Col<Row>> cols;
    cols.push_back({.title = orv::tr("ref.n.j.col.date"),
                    .cell =
                        [](const Row &r) {
                            return cellText(r.createdAt ? Fmt::dateTime(*r.createdAt) : QStringLiteral("—"),
                                            Tx::tnum(Tx::cell()));
                        },
                    .width = 130});
    cols.push_back({.title = orv::tr("ref.n.j.col.event"),
                    .cell =
                        [](const Row &r) {
                            // The second line is the order number, else the payment number, else
                            // empty. A row with order "15" and payment "7" shows "15".
                            return new TwoLine(
                                oneLine(notifEventText(r.event)),
                                oneLine(r.orderNumber.value_or(r.paymentNumber.value_or(QString()))));
                        },
                    .flex = 3});
    cols.push_back({.title = orv::tr("ref.n.j.col.customer"),
                    .cell = [](const Row &r) { return cellText(oneLine(readableText(r.customerName))); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.n.j.col.recipient"),
                    .cell =
                        [](const Row &r) {
                            return cellText(r.recipient.isEmpty() ? QStringLiteral("—")
                                                                  : oneLine(r.recipient),
                                            Tx::tnum(Tx::cellMuted()));
                        },
                    .width = 150});
    cols.push_back({.title = orv::tr("ref.n.j.col.channel"),
                    .cell = [](const Row &r) { return cellMuted(oneLine(r.channel.toUpper())); },
                    .width = 80});
    cols.push_back({.title = orv::tr("ref.n.j.col.status"),
                    .cell =
                        [](const Row &r) {
                            // The pill carries the status with its reason, while its tone comes
                            // from the status code alone.
                            auto *pill =
                                new StatusPill(oneLine(notifStatusText(r)), notifTone(r.status), false, true);
                            pill->setObjectName(QStringLiteral("notify-status-") + QString::number(r.id));
                            return leftPill(pill);
                        },
                    .width = 260});
    cols.push_back(
        {.title = orv::tr("ref.n.j.col.attempts"),
         .cell = [](const Row &r) { return cellText(QString::number(r.attempts), Tx::tnum(Tx::cell())); },
         .width = 70,
         .align = kAlignNumeric});
    const bool manage = m_manage;
    cols.push_back({.title = QString(),
                    .cell = [this, manage](const Row &r) -> QWidget * {
                        auto *box = new QWidget;
                        // The cell must return a widget in any case, so a row that cannot be
                        // retried gets an empty box.
                        if (!manage || !r.retryable)
                            return box;
                        auto *line = lay::row(box);
                        line->addStretch(1);
                        // The handler keeps a copy of the row, so a press does not depend on the
                        // list still holding that row object.
                        line->addWidget(
                            new IconBtn(Glyph::Refresh, orv::tr("ref.n.retry"),
                                        {.key = QStringLiteral("notify-retry-") + QString::number(r.id),
                                         .onPressed = [this, r] { retry(r); }}));
                        return box;
                    },
                    .width = 60,
                    .align = kAlignNumeric});
    return cols;
}

void NotifyJournalView::openDetail(const CustomerNotificationRow &row)
{
    spawn(runDetail(row), "show a customer notification");
}

// Takes the row by value: the coroutine lives as long as the dialog, and a reference into the list
// could dangle once the list reloads.
QCoro::Task<> NotifyJournalView::runDetail(CustomerNotificationRow row)
{
    auto dialog = std::make_unique<NotificationDetailDialog>(this, row);
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

void NotifyJournalView::retry(const CustomerNotificationRow &row)
{
    // One retry at a time: a second press while one runs would queue the message twice.
    if (!m_manage || !row.retryable || m_retrying)
        return;
    // Just the id goes on from here; the new status is taken from the server's answer.
    spawn(runRetry(row.id), "retry a customer notification");
}

QCoro::Task<> NotifyJournalView::runRetry(qint64 id)
{
    QPointer<NotifyJournalView> self(this);
    // Set before the question is asked, so a second press is ignored while the confirmation is
    // open as well as during the request. Each later exit with the view still alive has to clear
    // it, or retrying would stay blocked.
    m_retrying = true;
    auto asking = confirmDialog(this, orv::tr("ref.n.retry"), orv::tr("ref.n.retry.ask"),
                                orv::tr("ref.n.retry"), false);
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    // Declining sends nothing and frees the button for the next attempt.
    if (!yes) {
        m_retrying = false;
        co_return;
    }
    OrvApi *api = m_services.api;
    auto sending = m_retryWrite->sendOnce([api, id] { return api->retryCustomerNotification(id); });
    const WriteAnswer<CustomerNotificationRow> answer = co_await std::move(sending);
    if (!self)
        co_return;
    m_retrying = false;
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        co_return;
    }
    // The answer is the message's row after the retry, so the toast shows its new status and, when
    // there is one, the reason.
    Toast::show(this, orv::tr("ref.n.retry.done", {{"status", notifStatusText(*answer.value)}}));
    // Reloads the list last, so the row's status, attempts and retry button match the server
    // again.
    co_await m_controller.refresh();
}

// Reads the row during construction alone; the close handler captures nothing but the dialog, so
// the row need not outlive this call.
NotificationDetailDialog::NotificationDetailDialog(QWidget *context, const CustomerNotificationRow &row)
    : OrvDialog(context, orv::tr("ref.n.detail", {{"id", QString::number(row.id)}}))
{
    setObjectName(QStringLiteral("notify-detail"));
    setFixedWidth(520);
    auto *pairs = new QWidget;
    auto *flow = new FlowLayout(pairs, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(notifyPair(orv::tr("ref.n.j.col.event"), notifEventText(row.event), 220));
    flow->addWidget(notifyPair(orv::tr("ref.n.j.col.customer"), row.customerName, 220));
    flow->addWidget(notifyPair(orv::tr("ref.n.j.col.recipient"),
                               row.recipient.isEmpty() ? QStringLiteral("—") : row.recipient, 220));
    flow->addWidget(notifyPair(orv::tr("ref.n.j.col.status"), notifStatusText(row), 220));
    flow->addWidget(notifyPair(orv::tr("ref.n.j.col.attempts"), QString::number(row.attempts), 220));
    flow->addWidget(
        notifyPair(QStringLiteral("ID"), row.providerMessageId.value_or(QStringLiteral("—")), 220));
    // The flow's height depends on how many pairs fit side by side in 520 - 48 = 472 pixels. Two
    // pairs take 220 + 12 + 220 = 452 and a third does not fit, so the six pairs stand in three
    // rows. Changing a width here changes that count.
    pairs->setMinimumHeight(flow->heightForWidth(520 - 48));
    content()->addWidget(pairs);
    if (row.body) {
        content()->addSpacing(12);
        content()->addWidget(new PlainLabel(orv::tr("ref.n.body"), Tx::fieldLabel()));
        auto *body = new PlainLabel(*row.body, Tx::body());
        body->setObjectName(QStringLiteral("notify-detail-body"));
        body->setWordWrap(true);
        // Measured for the same 472 pixels, so a long wrapped message gets its full height instead
        // of being cut off.
        body->setMinimumHeight(body->heightForWidth(520 - 48));
        // The message text can be marked with the mouse and copied.
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content()->addWidget(body);
    }
    if (row.lastError) {
        content()->addSpacing(8);
        auto *error = new PlainLabel(*row.lastError, Tx::body().withColor(Pal::negativeText()));
        error->setObjectName(QStringLiteral("notify-detail-error"));
        error->setWordWrap(true);
        error->setMinimumHeight(error->heightForWidth(520 - 48));
        content()->addWidget(error);
    }
    addAction(Btn::secondary(orv::tr("btn.close"), {.key = QStringLiteral("notify-detail-close"),
                                                    .onPressed = [this] { accept(); }}));
}

// Opens on the policy, matching the 0 given to the tabs as their first selection. The views are
// made without a parent; adding them to the column gives them this widget as parent.
NotifyTabView::NotifyTabView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ref-notify"));
    m_column = lay::column(this, Space::kL);
    auto *row = new QHBoxLayout;
    auto *subtitle = new PlainLabel(orv::tr("ref.n.subtitle"), Tx::bodyMuted());
    row->addWidget(subtitle, 1);
    auto *tabs = new SegmentTabs<int>(
        {{0, orv::tr("ref.n.tab.policy")}, {1, orv::tr("ref.n.tab.journal")}}, 0,
        [this](const int &i) { chooseSubTab(i); }, true);
    tabs->setObjectName(QStringLiteral("notify-tabs"));
    m_tabs = tabs;
    row->addWidget(tabs);
    m_column->addLayout(row);
    m_view = new NotifyPolicyView(services);
    m_column->addWidget(m_view, 1);
}

NotifyTabView::~NotifyTabView() = default;

void NotifyTabView::chooseSubTab(int index)
{
    // Choosing the open tab again changes nothing, so its loaded data, filters and scroll position
    // survive.
    if (index == m_sub && m_view)
        return;
    // Stored before the tabs are told, so a call back from setSelected() with the same index would
    // end at the test above.
    m_sub = index == 1 ? 1 : 0;
    if (auto *tabs = dynamic_cast<SegmentTabs<int> *>(m_tabs.data()))
        tabs->setSelected(m_sub);
    // A switch makes a new view each time: the policy is loaded afresh, and the journal begins at
    // page 1 with its starting filters.
    QWidget *view = m_sub == 1 ? static_cast<QWidget *>(new NotifyJournalView(m_services))
                               : static_cast<QWidget *>(new NotifyPolicyView(m_services));
    if (m_view) {
        // removeWidget() takes the old view out of the layout without deleting it, hence the
        // delete that follows. Coroutines still waiting on that view then find their QPointer null
        // and stop.
        m_column->removeWidget(m_view);
        delete m_view.data();
    }
    m_view = view;
    m_column->addWidget(view, 1);
}

} // namespace orv
