/*
 * Lists one month's salary rows and lets the user approve the drafts. setMonth() changes the
 * reload key of the AsyncView, whose loader fetches m_year and m_month and whose builder,
 * buildRows(), makes the table. A row's button starts approve(), which asks for confirmation,
 * sends the approval through that salary's KeyedWrite and ends in a toast or a banner. m_inFlight
 * holds the salaries being sent, and both a newly built table and refreshButtons() take the busy
 * state of the buttons from it.
 */
#include "screens/security/salary_approval_screen.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/pack/pack_page.h"
#include "screens/security/security_texts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "api/models/capabilities.h"
#include "theme/text_style.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/steppers.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Works on its own copies of the arguments, so a change of month during the request does not alter
// it and nothing of the screen is touched after the wait.
QCoro::Task<std::vector<SalaryApprovalRow>> loadSalaryRows(OrvApi *api, int year, int month)
{
    std::vector<SalaryApprovalRow> rows = co_await api->salaryApprovalRows(year, month);
    co_return rows;
}

QWidget *twoLines(const QString &first, const QString &second, bool strong)
{
    auto *box = new QWidget;
    auto *col = lay::column(box, 1);
    auto *a = new PlainLabel(first, strong ? Tx::bodyStrong() : Tx::cell(), box);
    col->addWidget(a);
    // An employee without a position gets a single line, not a blank second one.
    if (!second.isEmpty()) {
        auto *b = new PlainLabel(second, Tx::cellMuted(), box);
        col->addWidget(b);
    }
    return box;
}

QString selfForbiddenText(const QString &name)
{
    return orv::tr("f2g.sal.selfForbidden", {{QStringLiteral("name"), name}});
}

QString rowPreparer(const SalaryApprovalRow &row)
{
    // The dash stands both for a row without a preparer and for a preparer whose name is empty.
    return row.preparedBy && !row.preparedBy->name.isEmpty() ? row.preparedBy->name : QStringLiteral("—");
}

} // namespace

SalaryApprovalScreen::SalaryApprovalScreen(Services &services, int year, int month, QWidget *parent)
    : QWidget(parent)
    , m_api(services.api)
    , m_session(services.session)
    , m_year(year)
    , m_month(month)
    , m_confirm([](QWidget *context, QString title, QString text, QString confirm) {
        return confirmDialog(context, std::move(title), std::move(text), std::move(confirm), false);
    })
{
    setObjectName(QStringLiteral("salary-approval"));
    // Without a signed-in user m_userId stays empty and no row is marked as the user's own; a
    // SELF_APPROVAL_FORBIDDEN answer is still handled in approve().
    if (services.session && services.session->user())
        m_userId = services.session->user()->id;
    m_stepper = new MonthStepper(
        year, month, [this](int y, int m) { setMonth(y, m); }, Services::today());
    m_stepper->setObjectName(QStringLiteral("salary-month"));
    // The slot for the error banner lies outside the AsyncView, so a reload that rebuilds the rows
    // leaves the banner standing.
    auto *top = new QWidget;
    m_errorSlot = lay::column(top);
    OrvApi *api = m_api;
    // The loader reads m_year and m_month at each load rather than capturing the constructor's
    // values, so one view serves every month the user steps to.
    m_view = new AsyncView<std::vector<SalaryApprovalRow>>(
        [this, api] { return loadSalaryRows(api, m_year, m_month); },
        [this](const std::vector<SalaryApprovalRow> &rows, std::function<void()>) { return buildRows(rows); },
        {.reloadKey = Fmt::isoMonth(year, month)});
    auto *col = lay::column(this);
    col->addWidget(new PackPage({.title = orv::tr("f2g.sal.title"),
                                .subtitle = orv::tr("f2g.sal.subtitle"),
                                .actions = {m_stepper},
                                .top = top,
                                .body = m_view},
                               this));
}

SalaryApprovalScreen::~SalaryApprovalScreen() = default;

void SalaryApprovalScreen::setMonth(int year, int month)
{
    // The members must change before the reload key does, because the loader and the panel header
    // read them.
    m_year = year;
    m_month = month;
    // setMonth() is also the stepper's own callback, so a stepper that already shows this month is
    // left alone; a call from elsewhere brings it along.
    if (m_stepper->year() != year || m_stepper->month() != month)
        m_stepper->setMonth(year, month);
    m_view->setReloadKey(Fmt::isoMonth(year, month));
}

QWidget *SalaryApprovalScreen::buildRows(const std::vector<SalaryApprovalRow> &rows)
{
    // Goes into the panel header beside the total: 8 rows of which 3 are drafts give draft = 3 and
    // total = 8.
    const auto drafts = std::count_if(rows.begin(), rows.end(), [](const SalaryApprovalRow &r) { return r.status == u"draft"; });
    std::vector<Col<SalaryApprovalRow>> cols;
    cols.push_back({.title = orv::tr("f2g.sal.employee"),
                    .cell = [](const SalaryApprovalRow &r) { return twoLines(r.employee.name, r.employee.position, true); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.sal.accrued"),
                    .cell = [](const SalaryApprovalRow &r) -> QWidget * { return new MoneyText(r.accrued); },
                    .flex = 1,
                    .width = 150,
                    .align = Qt::AlignRight | Qt::AlignVCenter});
    cols.push_back({.title = orv::tr("f2g.sal.preparedBy"),
                    .cell = [](const SalaryApprovalRow &r) {
                        return twoLines(rowPreparer(r), orv::tr("f2g.sal.rev", {{QStringLiteral("rev"), r.revision}}), false);
                    },
                    .flex = 2});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const SalaryApprovalRow &r) -> QWidget * {
                        return new StatusPill(salaryStatusLabel(r.status), r.status == u"draft" ? Tone::Warning : Tone::Success,
                                              false, true);
                    },
                    .flex = 1,
                    .width = 150});
    // The action cell has three forms: empty for a row that is no longer a draft, a neutral pill
    // for a draft the user prepared, and the approve button for other drafts.
    cols.push_back({.title = QString(),
                    .cell = [this](const SalaryApprovalRow &r) -> QWidget * {
                        auto *box = new QWidget;
                        auto *row = lay::row(box);
                        row->addStretch(1);
                        if (r.status != u"draft")
                            return box;
                        // Both ids must be known for a match, so a draft without a preparer gets
                        // the button.
                        if (m_userId && r.preparedBy && r.preparedBy->id == *m_userId) {
                            auto *self = new StatusPill(orv::tr("f2g.sal.self"), Tone::Neutral, false, true, box);
                            self->setObjectName(QStringLiteral("salary-self-") + QString::number(r.salaryId));
                            self->setToolTip(orv::tr("f2g.sal.selfHint"));
                            row->addWidget(self);
                            return box;
                        }
                        // The busy state is read from m_inFlight because the table can be rebuilt
                        // while an approval is still being sent. The handler captures the row by
                        // value: the reference is only good for this call, and the press comes
                        // later with the revision that was drawn.
                        auto *btn = Btn::secondary(orv::tr("f2g.sal.approve"),
                                                   {.busy = m_inFlight.count(r.salaryId) > 0, .dense = true,
                                                    .key = QStringLiteral("salary-approve-") + QString::number(r.salaryId),
                                                    .onPressed = [this, r] { spawn(approve(r), "salary approval"); }});
                        // refreshButtons() finds the approve buttons by this property; without it
                        // a button would keep the busy state it was built with.
                        btn->setProperty("salaryId", r.salaryId);
                        row->addWidget(btn);
                        return box;
                    },
                    .flex = 1,
                    .width = 280,
                    .align = Qt::AlignRight | Qt::AlignVCenter});
    OrvTableArgs<SalaryApprovalRow> args;
    args.rowHeight = 48;
    // The rows scroll inside the panel: the page frame's body does not scroll itself.
    args.shrinkWrap = false;
    args.rowKey = [](const SalaryApprovalRow &r) { return QStringLiteral("salary-row-") + QString::number(r.salaryId); };
    if (rows.empty())
        args.placeholder = new EmptyState();
    auto *table = new OrvTable<SalaryApprovalRow>(std::move(cols), rows, std::move(args));
    auto *header = new PanelHeader(Fmt::monthYear(m_year, m_month),
                                   orv::tr("f2g.sal.count", {{QStringLiteral("draft"), qint64(drafts)},
                                                             {QStringLiteral("total"), qint64(rows.size())}}));
    auto *body = new QWidget;
    auto *col = lay::column(body, 0);
    col->addWidget(header);
    col->addWidget(table, 1);
    auto *panel = new Panel(body);
    panel->setObjectName(QStringLiteral("salary-rows"));
    auto *outer = new QWidget;
    auto *outerCol = lay::column(outer);
    outerCol->addWidget(panel, 1);
    return outer;
}

void SalaryApprovalScreen::refreshButtons()
{
    // The search returns every Btn below the screen, not just those in the rows. A button without
    // the property gives an invalid QVariant and is left as it is.
    for (Btn *btn : findChildren<Btn *>()) {
        const QVariant id = btn->property("salaryId");
        if (id.isValid())
            btn->setBusy(m_inFlight.count(id.toLongLong()) > 0);
    }
}

void SalaryApprovalScreen::showError()
{
    // Each call starts by emptying the slot, so there is at most one banner, and a call after
    // m_errorText was reset simply clears it. Deleting the widget also takes it out of the layout.
    delete m_banner;
    m_banner = nullptr;
    if (!m_errorText)
        return;
    const bool self = m_errorCode == u"SELF_APPROVAL_FORBIDDEN";
    m_banner = new InfoBanner(*m_errorText, self ? Tone::Warning : Tone::Danger, self ? Glyph::Person : Glyph::ErrorCircle,
                              nullptr, this);
    m_banner->setObjectName(QStringLiteral("salary-error"));
    m_errorSlot->addWidget(m_banner);
}

// The row is taken by value since the coroutine uses it after several waits, by which time a
// reload may have replaced the rows it came from.
QCoro::Task<> SalaryApprovalScreen::approve(SalaryApprovalRow row)
{
    QPointer<SalaryApprovalScreen> self(this);
    const QString name = row.employee.name;
    const QString sum = row.accrued ? Fmt::som(*row.accrued) : QStringLiteral("—");
    const QString title = orv::tr("f2g.sal.approveTitle", {{QStringLiteral("name"), name}});
    const QString text = orv::tr("f2g.sal.approveText", {{QStringLiteral("sum"), sum},
                                                          {QStringLiteral("rev"), row.revision},
                                                          {QStringLiteral("by"), rowPreparer(row)}});
    QCoro::Task<bool> asking = m_confirm(this, title, text, orv::tr("f2g.sal.approve"));
    const bool confirmed = co_await std::move(asking);
    // The page may have gone while the question was open, so self is tested before any member is
    // used.
    if (!confirmed || !self)
        co_return;
    // Tested after the confirmation, because the salary is not marked as in flight while the
    // question is open: a second approve() for it can get this far and must stop if the first is
    // still sending.
    KeyedWrite *write = writeFor(row.salaryId);
    if (!write || write->isBusy())
        co_return;
    m_inFlight.insert(row.salaryId);
    // The previous attempt's error is cleared before sending, so a banner seen afterwards belongs
    // to this approval.
    m_errorText.reset();
    m_errorCode.reset();
    showError();
    refreshButtons();
    OrvApi *api = m_api;
    const qint64 salaryId = row.salaryId;
    const qint64 revision = row.revision;
    // Names exactly what is approved: salary 42 at revision 3 gives "42@3". A new revision gives a
    // different payload, which sets it apart from a repeat of the same approval.
    const QString payload = QString::number(salaryId) + u'@' + QString::number(revision);
    // Captures plain values and the api pointer, not the screen, so the call itself does not
    // depend on the page staying open.
    auto call = [api, salaryId, revision](WriteKey key) {
        return api->approveSalary(salaryId, revision, std::move(key));
    };
    auto sending = write->send(payload, std::move(call));
    const WriteAnswer<SalaryApprovalRow> answer = co_await std::move(sending);
    if (!self)
        co_return;
    bool reload = false;
    // A skipped write matches neither branch: it shows nothing and only leaves m_inFlight at the
    // end.
    if (answer.end == WriteEnd::Done) {
        const QString done = orv::tr("f2g.sal.approved", {{QStringLiteral("name"), name}});
        Toast::show(this, done);
        reload = true;
    } else if (answer.end != WriteEnd::Skipped) {
        // A refusal frees the key; a lost answer keeps it for this revision alone, and a lost answer for
        // another revision of this salary holds it: the one text of the end says which. Only the
        // server's decision has a code of its own here.
        if (answer.failed() && answer.error && !answer.error->codeFromStatus &&
            writeOutcome(answer.failure) == WriteOutcome::Refused) {
            // A changed revision means the table is out of date; without the reload its button
            // would send the old number again.
            m_errorCode = answer.error->code;
            reload = answer.error->code == u"SALARY_REVISION_CHANGED";
        }
        m_errorText = answer.text({{QStringLiteral("SELF_APPROVAL_FORBIDDEN"), selfForbiddenText(name)},
                                   {QStringLiteral("SALARY_REVISION_CHANGED"), orv::tr("f2g.sal.revisionChanged")}});
        showError();
    }
    if (reload) {
        co_await m_view->reload();
        if (!self)
            co_return;
    }
    // The salary stays in flight through the reload, so a button rebuilt for it comes up busy. It
    // must leave the set before refreshButtons() runs, or that button would stay busy.
    m_inFlight.erase(row.salaryId);
    refreshButtons();
}

KeyedWrite *SalaryApprovalScreen::writeFor(qint64 salaryId)
{
    // Every write runs through the session; a screen without one only shows the rows.
    if (!m_session)
        return nullptr;
    // A reference to the map's own slot: the first request for a salary inserts a null pointer,
    // and the assignment below fills it in place. The write is then kept, as a child of the
    // screen, for later attempts.
    KeyedWrite *&write = m_writes[salaryId];
    if (!write) {
        write = new KeyedWrite(*m_session, this);
        // The scope carries the id, as in "salary.approve:42", so that two salaries never share
        // one.
        write->setScope(QStringLiteral("salary.approve:") + QString::number(salaryId));
    }
    return write;
}

QCoro::Task<> openSalaryApproval(QWidget *context, Services *services, int year, int month)
{
    // `services` is dereferenced at once and must not be null.
    auto *page = new SalaryApprovalScreen(*services, year, month);
    co_await pushPageRaw(context, orv::tr("f2g.sal.title"), page);
}

QWidget *salaryApprovalButton(Services &services, QWidget *context, std::function<std::pair<int, int>()> month)
{
    // The right is read once, when the button is built; a later change of rights does not remove
    // it.
    if (!services.session || !PackCaps::salaryApprove(services.session->caps()))
        return nullptr;
    // The handler keeps plain pointers to the services and to `context`, so both must still exist
    // when the button is pressed.
    Services *s = &services;
    return Btn::secondary(orv::tr("f2g.sal.button"), {.icon = Glyph::CheckCircle,
                                                      .key = QStringLiteral("salary-approval-open"),
                                                      .onPressed = [s, context, month] {
                                                          const auto [y, m] = month();
                                                          spawn(openSalaryApproval(context, s, y, m), "salary approval");
                                                      }});
}

} // namespace orv
