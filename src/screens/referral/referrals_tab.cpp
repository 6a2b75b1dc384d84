/*
 * Shows the submitted referrals in a filterable list and lets a reviewer approve a pending one,
 * ask for changes or reject it from its row. A press on a row button reaches review(), which
 * starts the runReview() coroutine. That coroutine first asks its question (a customer id for an
 * approval, a reason otherwise), then sends the decision through m_write and refreshes the list
 * when the answer is Done. The right to review is read once, when the view is built, and decides
 * whether the rows carry buttons. The view may be deleted during a wait, as when another tab is
 * chosen, so the coroutine tests a QPointer before it touches members again.
 */
#include "screens/referral/referrals_tab.h"

#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/referral/referral_rules.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

ApproveReferralDialog::ApproveReferralDialog(QWidget *context, std::optional<qint64> customerId)
    : OrvDialog(context, orv::tr("ref.r.approve.title"))
{
    setObjectName(QStringLiteral("referral-approve-dialog"));
    setFixedWidth(440);
    auto *text = new PlainLabel(orv::tr("ref.r.approve.text"), Tx::bodyMuted());
    text->setWordWrap(true);
    content()->addWidget(text);
    // A referral already tied to customer 57 opens with "57" in the field, ready to be confirmed;
    // one without a customer opens empty and shows the placeholder.
    m_field = new QLineEdit(customerId ? QString::number(*customerId) : QString());
    m_field->setObjectName(QStringLiteral("referral-approve-customer"));
    m_field->setPlaceholderText(QStringLiteral("123"));
    // The hint only suggests a digit keyboard to the platform and does not keep letters out, so
    // confirm() still has to parse the text.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_box = new FieldBox(orv::tr("ref.r.approve.customer"), m_field);
    content()->addWidget(m_box);
    // Enter and the approve button both go through confirm(), so neither way skips the check of
    // the id.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { confirm(); });
    addAction(Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("referral-approve-cancel"),
                                                     .onPressed = [this] { reject(); }}));
    addAction(Btn::primary(orv::tr("ref.r.approve"), {.key = QStringLiteral("referral-approve-confirm"),
                                                      .onPressed = [this] { confirm(); }}));
}

void ApproveReferralDialog::confirm()
{
    const CustomerIdInput input = parseCustomerId(m_field->text());
    if (!input.valid) {
        m_box->setError(orv::tr("ref.r.approve.badId"));
        return;
    }
    m_box->setError(std::nullopt);
    m_customerId = input.id;
    accept();
}

namespace {

// The two optional layers tell apart three outcomes: an empty outer one means cancelled or the
// context is gone, a filled outer one around an empty inner one means approved without a customer,
// and both filled means approved for that customer. Flattening them would turn a cancel into an
// approval.
QCoro::Task<std::optional<std::optional<qint64>>> askApproveReferral(QWidget *context,
                                                                     std::optional<qint64> customerId)
{
    QPointer<QWidget> ctx(context);
    auto dialog = std::make_unique<ApproveReferralDialog>(context, customerId);
    dialog->open();
    // open() returns at once and the coroutine sleeps here until the dialog finishes. The event
    // loop runs on meanwhile, so the context can be deleted before the answer comes; ctx is tested
    // before the result is used.
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!ctx || result != QDialog::Accepted)
        co_return std::nullopt;
    // The outer layer is filled here even when the id is none, which is how the caller knows that
    // the user said yes.
    co_return std::optional<std::optional<qint64>>(dialog->customerId());
}

QWidget *referralPillCell(const ReferralRow &r)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXxs);
    // The row is made without a parent; addLayout() below hands it and its pill over to the box.
    // The stretch after the pill keeps it at its own width on the left.
    auto *row = lay::row(nullptr);
    auto *pill = new StatusPill(oneLine(referralStatusText(r.status)), referralTone(r.status), true, true);
    pill->setObjectName(QStringLiteral("referral-status-") + QString::number(r.id));
    row->addWidget(pill);
    row->addStretch(1);
    column->addLayout(row);
    if (r.conflictWithId) {
        auto *line = new TextLine(orv::tr("ref.r.conflict", {{"id", QString::number(*r.conflictWithId)}}),
                                  Tx::caption().withColor(toneText(Tone::Warning)));
        line->setObjectName(QStringLiteral("referral-conflict-") + QString::number(r.id));
        column->addWidget(line);
    }
    return box;
}

} // namespace

ReferralsTabView::ReferralsTabView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_review(ReferralGates::of(services.session ? services.session->caps() : Capabilities()).review)
{
    setObjectName(QStringLiteral("ref-referrals"));
    m_write = new KeyedWrite(services, this);
    // Pairs of the status code and its translated label: the code is what the filter works with,
    // the label what the user reads.
    std::vector<std::pair<QString, QString>> statuses;
    for (const char *s : kReferralFilterStatuses)
        statuses.emplace_back(QString::fromLatin1(s), referralStatusText(QString::fromLatin1(s)));
    // The loader captures this pointer and not the view, so a page load touches no member of the
    // view.
    OrvApi *api = services.api;
    m_list = new DataListPage<ReferralRow>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->referrals(std::move(q)); },
        [this](const DataListPage<ReferralRow>::PageRef &) { return columns(); },
        {.initial = ListQuery(1, 25),
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("ref.r.filter.status"),
                      .options = statuses,
                      .allLabel = orv::tr("ref.r.filter.all"),
                      .width = 200}},
         .controller = &m_controller,
         .searchHint = orv::tr("ref.r.search"),
         .showTotals = true,
         .emptyText = orv::tr("ref.r.empty"),
         .key = QStringLiteral("ref-referrals-list"),
         .rowKey = [](const ReferralRow &r) {
             return QStringLiteral("referral-row-") + QString::number(r.id);
         }});
    m_list->setObjectName(QStringLiteral("ref-referrals-list"));
    auto *column = lay::column(this);
    column->addWidget(m_list, 1);
}

ReferralsTabView::~ReferralsTabView() = default;

std::vector<Col<ReferralRow>> ReferralsTabView::columns() const
{
    using Row = ReferralRow;
    std::vector<Col<Row>> cols;
    cols.push_back({.title = orv::tr("ref.r.col.candidate"),
                    .cell =
                        [](const Row &r) {
                            // The second line falls back by presence: the company if there is one,
                            // else the need, else nothing. A company that is present but empty
                            // still wins over the need.
                            return new TwoLine(
                                oneLine(readableText(r.candidateName)),
                                oneLine(readableText(r.candidateCompany.value_or(r.need.value_or(QString())))), Tx::cell(),
                                true);
                        },
                    .flex = 3,
                    .names = true});
    cols.push_back(
        {.title = orv::tr("ref.r.col.phone"),
         .cell = [](const Row &r) { return cellText(oneLine(r.candidatePhone), Tx::tnum(Tx::cell())); },
         .width = 150});
    cols.push_back({.title = orv::tr("ref.r.col.employee"),
                    .cell = [](const Row &r) { return cellText(oneLine(r.referrerName)); },
                    .flex = 2});
    cols.push_back(
        {.title = orv::tr("ref.r.col.customer"),
         .cell =
             [](const Row &r) {
                 QString second;
                 // Without a customer id the second line stays blank, even if a name is known.
                 // With one, "existing" gives the existing label and any other match value the new
                 // one.
                 if (r.customerId)
                     second =
                         r.customerMatch == u"existing" ? orv::tr("ref.r.existing") : orv::tr("ref.r.new");
                 return new TwoLine(r.customerName ? oneLine(readableText(*r.customerName)) : QStringLiteral("—"), second);
             },
         .flex = 2});
    cols.push_back({.title = orv::tr("ref.r.col.date"),
                    .cell =
                        [](const Row &r) {
                            return cellText(r.submittedAt ? Fmt::date(*r.submittedAt) : QStringLiteral("—"),
                                            Tx::tnum(Tx::cell()));
                        },
                    .width = 100});
    // Wide enough for the conflict line under the pill in every language.
    cols.push_back({.title = orv::tr("ref.r.col.status"), .cell = referralPillCell, .width = 220});
    const bool review = m_review;
    // columns() is const, but a button press starts a review, which needs the view itself. The
    // plain pointer relies on the list being a child of this view.
    ReferralsTabView *self = const_cast<ReferralsTabView *>(this);
    cols.push_back({.title = QString(),
                    .cell = [review, self](const Row &r) -> QWidget * {
                        auto *box = new QWidget;
                        if (!review || !r.pending())
                            return box;
                        auto *line = lay::row(box, Space::kXxs);
                        line->addStretch(1);
                        const QString id = QString::number(r.id);
                        line->addWidget(new IconBtn(
                            Glyph::CheckCircle, orv::tr("ref.r.approve"),
                            {.color = toneText(Tone::Success),
                             .key = QStringLiteral("referral-approve-") + id,
                             .onPressed = [self, r] { self->review(r, QStringLiteral("approve")); }}));
                        line->addWidget(new IconBtn(
                            Glyph::History, orv::tr("ref.r.changes"),
                            {.key = QStringLiteral("referral-changes-") + id, .onPressed = [self, r] {
                                 self->review(r, QStringLiteral("changes_requested"));
                             }}));
                        line->addWidget(new IconBtn(
                            Glyph::Close, orv::tr("ref.r.reject"),
                            {.color = toneText(Tone::Danger),
                             .key = QStringLiteral("referral-reject-") + id,
                             .onPressed = [self, r] { self->review(r, QStringLiteral("reject")); }}));
                        return box;
                    },
                    .width = 150,
                    .align = kAlignNumeric});
    return cols;
}

// Returns at once; the decision goes on in the coroutine. runReview() takes row and action by
// value because the references given here may be gone after its first wait.
void ReferralsTabView::review(const ReferralRow &row, const QString &action)
{
    spawn(runReview(row, action), "review a referral");
}

QCoro::Task<> ReferralsTabView::runReview(ReferralRow row, QString action)
{
    QPointer<ReferralsTabView> self(this);
    std::optional<qint64> customerId;
    std::optional<QString> note;
    QString done;
    if (action == u"approve") {
        auto asking = askApproveReferral(this, row.customerId);
        const std::optional<std::optional<qint64>> answer = co_await std::move(asking);
        // Two ways out without sending: the view was deleted while the question was open, or the
        // user cancelled it.
        if (!self || !answer)
            co_return;
        customerId = *answer;
        done = orv::tr("ref.r.approve.done");
    } else {
        // Here everything but "reject" takes the texts of a change request, while the action
        // itself is sent on as it was given.
        const bool reject = action == u"reject";
        const QString title = orv::tr(reject ? "ref.r.reject" : "ref.r.changes");
        auto asking = reasonDialog(this, title, orv::tr(reject ? "ref.r.reject.ask" : "ref.r.changes.ask"),
                                   title, reject);
        note = co_await std::move(asking);
        if (!self || !note)
            co_return;
        done = orv::tr(reject ? "ref.r.reject.done" : "ref.r.changes.done");
    }
    OrvApi *api = m_services.api;
    const qint64 id = row.id;
    // An approval carries the customer id and no note, the other two decisions a note and no
    // customer id. The lambda holds copies and not the view, so the request does not depend on it.
    auto sending = m_write->sendOnce(
        [api, id, action, customerId, note] { return api->reviewReferral(id, action, customerId, note); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    // On any end but Done the user is told why and the list is left as it was.
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        co_return;
    }
    Toast::show(this, done);
    // Loads the list again so the decided row shows its new status; once it is no longer pending
    // it comes back without buttons.
    co_await m_controller.refresh();
}

} // namespace orv
