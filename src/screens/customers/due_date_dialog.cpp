/*
 * Asks for a new payment due date and a reason, and sends them to the server as one keyed write.
 * save() checks the reason and starts run(), which waits for the answer and either closes the
 * dialog or shows the message in the banner. The state of m_write governs the inputs: sync() locks
 * or frees them on each of its changes, and setDate() refuses dates while they are locked.
 * changeOrderDue() is the entry that loads the history, shows the dialog and reports whether the
 * date was changed.
 */
#include "screens/customers/due_date_dialog.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/edit_watch.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

QString dueDateText(const std::optional<QDateTime> &date)
{
    return date ? Fmt::date(*date) : QStringLiteral("—");
}

} // namespace

// The base class is initialised before the members, so the title reads order.number before the
// order is moved into m_order. Without a session the guard gets no drafts store.
DueDateDialog::DueDateDialog(QWidget *context, Services &services, DebtOrder order,
                             std::vector<DueChange> history)
    : GuardedDialog(context, orv::tr("cust.due.title", {{"order", order.number}}),
                    services.session ? &services.session->drafts() : nullptr, QStringLiteral("customer.due"))
    , m_services(services)
    , m_order(std::move(order))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("due-dialog"));
    setFixedWidth(480 + 48);
    const QDate today = kitEnvOf(services).todayDate();
    m_today = today;
    // An order without a due date starts with today as a mere proposal; m_dateChosen stays false
    // until setDate() accepts a date.
    m_date = m_order.paymentDueDate ? m_order.paymentDueDate->date() : today;

    const QString current =
        m_order.paymentDueDate ? Fmt::date(*m_order.paymentDueDate) : orv::tr("due.unknown");
    auto *line =
        new PlainLabel(orv::tr("a.cust.due.current", {{"date", current}, {"amount", Fmt::som(m_order.debt)}}),
                       Tx::bodyMuted());
    line->setObjectName(QStringLiteral("due-current"));
    content()->addWidget(line);

    m_dateField = new DateField({.value = m_date,
                                 .onChanged =
                                     [this](const QDate &d) {
                                         setDate(d);
                                         dirt().mark();
                                     },
                                 .last = QDate(today.year() + 2, 1, 1),
                                 .first = QDate(2020, 1, 1)});
    m_dateField->setObjectName(QStringLiteral("due-date"));
    content()->addWidget(new FieldBox(orv::tr("cust.due.date"), m_dateField, true));

    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("due-reason"));
    m_reason->setPlaceholderText(orv::tr("a.cust.due.hint"));
    m_reason->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_reason->font()).lineSpacing();
    // Room for two to three lines of text: with a line spacing of 16 the height stays between 50
    // and 66.
    m_reason->setMinimumHeight(lineHeight * 2 + 18);
    m_reason->setMaximumHeight(lineHeight * 3 + 18);
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] { dirt().mark(); });
    content()->addWidget(new FieldBox(orv::tr("cust.due.reason"), m_reason, true));
    // The message about a too short reason spoke of the text that was there: it goes once the text
    // changes. A server's message stays until the next answer replaces it.
    onUserEdit(m_reason, this, [this] {
        if (m_reasonError) {
            m_reasonError = false;
            showError(QString());
        }
    });

    if (!history.empty()) {
        auto *heading = new TextLine(orv::tr("money.detail.history"), Tx::captionStrong());
        content()->addWidget(heading);
        auto *lines = new QWidget;
        lines->setObjectName(QStringLiteral("due-history"));
        auto *column = lay::column(lines, Space::kXs);
        // Only the first four entries are shown, in the order they were received; of seven
        // changes, the last three are left out.
        for (std::size_t i = 0; i < history.size() && i < 4; ++i) {
            const DueChange &c = history[i];
            auto *entry =
                new PlainLabel(dueDateText(c.oldDate) + QStringLiteral(" → ") + dueDateText(c.newDate) +
                                   QStringLiteral(" · ") + readableText(c.reason) + QStringLiteral(" · ") + c.changedBy,
                               Tx::caption());
            entry->setObjectName(QStringLiteral("due-history-line"));
            column->addWidget(entry);
        }
        content()->addWidget(lines);
    }

    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("due-error"));
    m_error->hide();
    content()->addWidget(m_error);

    addAction(Btn::secondary(orv::tr("btn.cancel"),
                             {.key = QStringLiteral("due-cancel"), .onPressed = [this] { closeGuarded(); }}));
    m_save = Btn::primary(orv::tr("btn.save"),
                          {.key = QStringLiteral("due-save"), .onPressed = [this] { save(); }});
    addAction(m_save);
    // Connected after the date field, the reason and the save button exist, because sync() touches
    // all three. The direct call then sets their first state.
    connect(m_write, &KeyedWrite::changed, this, [this] { sync(); });
    sync();
    FirmDayWatch::follow(this, [this](const QDate &) { dayChanged(); });
}

DueDateDialog::~DueDateDialog() = default;

// An accepted date also counts as the user's choice, which stops dayChanged() from moving it at
// midnight. An invalid date, or one that comes while a sent change holds the inputs, is dropped.
void DueDateDialog::setDate(const QDate &date)
{
    if (!date.isValid() || m_write->inputsLocked())
        return;
    m_dateChosen = true;
    m_date = date;
    m_dateField->setValue(date);
}

void DueDateDialog::dayChanged()
{
    const QDate today = kitEnvOf(m_services).todayDate();
    if (!today.isValid() || today == m_today)
        return;
    const QDate before = m_today;
    m_today = today;
    // The range moves before the value, so that the new today is already inside it. When 31
    // December 2025 passes, the last date goes from 1 January 2027 to 1 January 2028.
    m_dateField->setRange(QDate(2020, 1, 1), QDate(today.year() + 2, 1, 1));
    // Only the proposal moves: not a date the user picked, nor one a sent change holds.
    if (!m_order.paymentDueDate && !m_dateChosen && !m_write->inputsLocked() && m_date == before) {
        // Set directly and not through setDate(), which would mark the proposal as chosen and keep
        // it from moving at the next midnight.
        m_date = today;
        m_dateField->setValue(today);
    }
}

QString DueDateDialog::errorText() const
{
    // Asks isHidden() and not isVisible(): the latter is also false while the dialog itself is not
    // on screen, and the message would then be lost to the caller.
    return m_error->isHidden() ? QString() : m_error->text();
}

bool DueDateDialog::isBusy() const
{
    return m_write->isBusy();
}

const KeyedWrite &DueDateDialog::keyedWrite() const
{
    return *m_write;
}

void DueDateDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// The save button is not disabled while the inputs are locked, since sending the same change again
// is the way on from an unclear answer. The reason becomes read-only, so its text can still be
// read and selected.
void DueDateDialog::sync()
{
    m_save->setBusy(m_write->isBusy());
    // After an unclear answer only the change that went may go again, under its key.
    const bool editable = !m_write->inputsLocked();
    m_dateField->setFieldEnabled(editable);
    m_reason->setReadOnly(!editable);
}

void DueDateDialog::save()
{
    if (m_write->isBusy())
        return;
    // The trimmed text is both measured and sent. "  ok  " trims to two characters and is refused
    // here, while "later" has five and passes.
    const QString reason = m_reason->toPlainText().trimmed();
    if (reason.size() < kMinReason) {
        showError(
            ApiError::known(QStringLiteral("REASON_REQUIRED")).value_or(QStringLiteral("REASON_REQUIRED")));
        // Marks the banner's message as the local one, so the next edit of the reason clears it.
        m_reasonError = true;
        return;
    }
    spawn(run(m_date, reason), "change an order's due date");
}

QCoro::Task<> DueDateDialog::run(QDate date, QString reason)
{
    QPointer<DueDateDialog> self(this);
    OrvApi *api = m_services.api;
    const qint64 orderId = m_order.orderId;
    // Date and reason together form the payload, so changing either one gives a different payload.
    // The call below captures copies and not the dialog, so it does not depend on the dialog's
    // fields.
    const QString payload = Fmt::iso(date) + QLatin1Char('\n') + reason;
    auto call = [api, orderId, date, reason](WriteKey key) {
        return api->changePaymentDue(orderId, date, std::move(key), reason);
    };
    auto sending = m_write->send(payload, std::move(call));
    const WriteAnswer<DebtOrder> answer = co_await std::move(sending);
    // The dialog may be gone after the wait, so this test comes before any member is used. A
    // skipped send leaves the dialog as it was.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        // Set before closing, because changeOrderDue() reads saved() once the dialog has ended.
        m_saved = true;
        closeSaved(QDialog::Accepted);
        co_return;
    }
    // The due date has not changed yet, so the dialog ends as not saved and changeOrderDue()
    // returns false. The widget for the report is picked before closing and is not the dialog,
    // which is closed by the time the report appears.
    if (answer.end == WriteEnd::Approval || answer.end == WriteEnd::PhoneConfirm) {
        // Taken by the server, to be carried out after a confirmation: the dialog has done its part.
        QWidget *context = opener() ? opener() : host();
        m_saved = false;
        closeSaved(QDialog::Rejected);
        answer.report(context);
        co_return;
    }
    showError(answer.text());
    // The banner now holds the server's message, so editing the reason must not clear it.
    m_reasonError = false;
    sync();
}

QCoro::Task<bool> changeOrderDue(QWidget *context, Services &services, DebtOrder order)
{
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    std::vector<DueChange> history;
    try {
        auto loading = api->paymentDueHistory(order.orderId);
        history = co_await std::move(loading);
    } catch (...) {
        // The history is only shown for information, so the dialog opens without it when the load
        // fails.
        history.clear();
    }
    if (!ctx || !ctx->isVisible())
        co_return false;
    // The coroutine owns the dialog until it returns, which keeps saved() readable after the
    // dialog has closed.
    auto dialog = std::make_unique<DueDateDialog>(ctx, services, std::move(order), std::move(history));
    co_await showGuardedDialog(dialog.get());
    co_return dialog->saved();
}

} // namespace orv
