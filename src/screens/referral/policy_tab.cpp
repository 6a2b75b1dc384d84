/*
 * Lists the referral policies and lets the user create, activate and archive them. PolicyTabView
 * loads the list through an AsyncView whose builder draws the banner and the table, and a
 * successful action calls reloadList() to fetch it anew. Each action runs as a coroutine; m_busy
 * is shared between them, so one has to end before the next can start. PolicyDialog collects a
 * draft, checks it with checkPolicyForm() and sends it, and the tab reads the result once the
 * dialog has closed.
 */
#include "screens/referral/policy_tab.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/referral/referral_rules.h"
#include "screens/referral/reward_detail.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPalette>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// Takes just the API pointer, so the load itself holds no reference to the tab that asked for it.
QCoro::Task<std::vector<ReferralPolicyModel>> loadPolicies(OrvApi *api)
{
    auto task = api->referralPolicies();
    std::vector<ReferralPolicyModel> list = co_await std::move(task);
    co_return list;
}

const char *modeHintKey(ReferralMode mode)
{
    switch (mode) {
    case ReferralMode::FixedAmount:
        return "ref.p.hint.fixed";
    case ReferralMode::OrderTotalPercent:
        return "ref.p.hint.percent";
    case ReferralMode::ProfitPercent:
        return "ref.p.hint.profit";
    case ReferralMode::PayrollBonus:
        return "ref.p.hint.payroll";
    case ReferralMode::None:
        break;
    }
    // None breaks out of the switch to this line. With no default case, a compiler that warns
    // about unhandled enum values can point here when a mode is added.
    return "ref.p.hint.none";
}

QWidget *policyRowActions(PolicyTabView *tab, const ReferralPolicyModel &p)
{
    auto *box = new QWidget;
    auto *line = lay::row(box, Space::kS);
    line->addStretch(1);
    // A policy without an id leaves the widget keys with their bare prefix, and activate() and
    // archive() ignore it.
    const QString id = p.id ? QString::number(*p.id) : QString();
    // The buttons depend on the status: a draft gets both, an archived policy gets none, and one
    // with another status can only be archived. Each closure holds its own copy of the policy, so
    // it does not depend on the list it was drawn from.
    if (p.status == u"draft")
        line->addWidget(
            Btn::secondary(orv::tr("ref.p.activate"), {.dense = true,
                                                       .key = QStringLiteral("policy-activate-") + id,
                                                       .onPressed = [tab, p] { tab->activate(p); }}));
    if (p.status != u"archived")
        line->addWidget(new IconBtn(
            Glyph::Inbox, orv::tr("ref.p.archive"),
            {.key = QStringLiteral("policy-archive-") + id, .onPressed = [tab, p] { tab->archive(p); }}));
    return box;
}

} // namespace

PolicyDialog::PolicyDialog(QWidget *context, Services &services)
    : WriteDialog(context, orv::tr("ref.p.new"), services)
    , m_services(services)
{
    setObjectName(QStringLiteral("policy-dialog"));
    setFixedWidth(620);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, Space::kM, 0);
    column->setSpacing(Space::kXs);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("policy-name"));
    m_nameBox = new FieldBox(orv::tr("ref.p.f.name"), m_name, true);
    column->addWidget(m_nameBox);

    std::vector<std::pair<ReferralMode, QString>> modes;
    // The choices come straight from the code table of the enum, so a mode added there appears in
    // the field without a change here.
    for (const auto &[mode, wire] : EnumCodes<ReferralMode>::table)
        modes.emplace_back(mode, modeText(mode));
    auto *modeField =
        new SelectField<ReferralMode>(m_mode, modes, [this](const ReferralMode &m) { setMode(m); });
    modeField->setObjectName(QStringLiteral("policy-mode"));
    auto *modeBox = new QWidget;
    auto *modeColumn = lay::column(modeBox, Space::kXs);
    modeColumn->addWidget(new FieldBox(orv::tr("ref.p.f.mode"), modeField, true));
    m_modeHint = new PlainLabel(QString(), Tx::caption());
    m_modeHint->setObjectName(QStringLiteral("policy-mode-hint"));
    m_modeHint->setWordWrap(true);
    modeColumn->addWidget(m_modeHint);
    column->addWidget(modeBox);

    // The three value inputs are all built once and showMode() shows the one that fits the mode.
    // Since they are hidden and not deleted, form() can read each of them at any time.
    m_fixed = new MoneyField();
    m_fixed->setObjectName(QStringLiteral("policy-fixed"));
    m_fixedBox = new FieldBox(orv::tr("ref.p.f.fixed"), m_fixed, true);
    column->addWidget(m_fixedBox);
    m_rate = new QLineEdit;
    m_rate->setObjectName(QStringLiteral("policy-rate"));
    m_rate->setPlaceholderText(QStringLiteral("2"));
    m_rateBox = new FieldBox(orv::tr("ref.p.f.rate"), m_rate, true);
    column->addWidget(m_rateBox);
    m_bonus = new MoneyField();
    m_bonus->setObjectName(QStringLiteral("policy-bonus"));
    m_bonusBox = new FieldBox(orv::tr("ref.p.f.bonus"), m_bonus, true);
    column->addWidget(m_bonusBox);

    // These settings sit in one widget so that showMode() can hide them together when the mode is
    // None.
    m_rest = new QWidget;
    auto *rest = lay::column(m_rest, Space::kXs);
    m_cap = new MoneyField();
    m_cap->setObjectName(QStringLiteral("policy-cap"));
    rest->addWidget(new FieldBox(orv::tr("ref.p.f.cap"), m_cap));
    // The first text of each pair is the code that goes into the form, the second is what the user
    // reads. m_eligibility supplies the starting choice.
    auto *eligibility = new SelectField<QString>(
        m_eligibility,
        {{QStringLiteral("first_paid_delivered_order"), orv::tr("ref.p.e.first")},
         {QStringLiteral("all_eligible_orders_within_period"), orv::tr("ref.p.e.all")}},
        [this](const QString &v) { m_eligibility = v; });
    eligibility->setObjectName(QStringLiteral("policy-eligibility"));
    rest->addWidget(new FieldBox(orv::tr("ref.p.f.eligibility"), eligibility));
    m_proRata = new QCheckBox(orv::tr("ref.p.f.prorata"));
    m_proRata->setObjectName(QStringLiteral("policy-prorata"));
    rest->addWidget(m_proRata);
    m_stack = new QCheckBox(orv::tr("ref.p.f.stack"));
    m_stack->setObjectName(QStringLiteral("policy-stack"));
    rest->addWidget(m_stack);
    auto *existing =
        new SelectField<QString>(m_existing,
                                 {{QStringLiteral("new_only"), orv::tr("ref.p.x.new_only")},
                                  {QStringLiteral("allow_existing"), orv::tr("ref.p.x.allow_existing")}},
                                 [this](const QString &v) { m_existing = v; });
    existing->setObjectName(QStringLiteral("policy-existing"));
    rest->addWidget(new FieldBox(orv::tr("ref.p.f.existing"), existing));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(Space::kL);
    // The upper bound is set explicitly so that a start or an end in the future can be picked.
    auto *from =
        new DateField({.onChanged = [this](const QDate &d) { m_from = d; }, .last = QDate(2100, 1, 1)});
    from->setObjectName(QStringLiteral("policy-from"));
    dates->addWidget(new FieldBox(orv::tr("ref.p.f.from"), from), 1);
    auto *to = new DateField({.onChanged = [this](const QDate &d) { m_to = d; }, .last = QDate(2100, 1, 1)});
    to->setObjectName(QStringLiteral("policy-to"));
    dates->addWidget(new FieldBox(orv::tr("ref.p.f.to"), to), 1);
    m_validity = new QLineEdit;
    m_validity->setObjectName(QStringLiteral("policy-validity"));
    m_validity->setPlaceholderText(QStringLiteral("90"));
    dates->addWidget(new FieldBox(orv::tr("ref.p.f.validity"), m_validity), 1);
    rest->addLayout(dates);
    column->addWidget(m_rest);
    column->addStretch(1);

    auto *scroll = lay::scrollArea();
    scroll->setObjectName(QStringLiteral("policy-scroll"));
    QPalette white = form->palette();
    white.setColor(QPalette::Window, Pal::white());
    // The viewport and the form both get the white palette. A plain widget does not paint its
    // background by itself, so setAutoFillBackground() is needed for the colour to show.
    for (QWidget *w : {static_cast<QWidget *>(scroll->viewport()), form}) {
        w->setPalette(white);
        w->setAutoFillBackground(true);
    }
    scroll->setWidget(form);
    // The height stays between 440 and 520, so a mode with more fields scrolls inside the dialog
    // instead of stretching it.
    scroll->setMinimumHeight(440);
    scroll->setMaximumHeight(520);
    content()->addWidget(scroll);

    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("policy-error"));
    m_error->hide();
    content()->addWidget(m_error);

    auto *cancel =
        Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("policy-cancel"), .onPressed = [this] {
                                                   // While the policy is being sent the button does
                                                   // nothing, so the dialog stays open for the answer.
                                                   if (!isSending())
                                                       reject();
                                               }});
    addAction(cancel);
    guardCancel(cancel);
    m_save = Btn::primary(orv::tr("ref.p.save"),
                          {.key = QStringLiteral("policy-save"), .onPressed = [this] { save(); }});
    addAction(m_save);
    // The save button follows the write's own signal, so it turns busy and back without run-time
    // calls from save() or send().
    connect(keyedWrite(), &KeyedWrite::changed, this, [this] { m_save->setBusy(isBusy()); });
    // This has to come after all the boxes are built, because it sets their visibility and their
    // errors.
    showMode();
    m_name->setFocus();
}

bool PolicyDialog::isSending() const
{
    return isBusy();
}

// Takes a snapshot of the form with texts as typed. Inputs hidden by the current mode are included
// too, so whoever reads it must go by the mode.
PolicyForm PolicyDialog::form() const
{
    PolicyForm f;
    f.name = m_name->text();
    f.mode = m_mode;
    f.fixedText = m_fixed->text();
    f.rateText = m_rate->text();
    f.bonusText = m_bonus->text();
    f.capText = m_cap->text();
    f.eligibility = m_eligibility;
    f.proRata = m_proRata->isChecked();
    f.allowStack = m_stack->isChecked();
    f.existingRule = m_existing;
    f.activeFrom = m_from;
    f.activeTo = m_to;
    f.validityText = m_validity->text();
    return f;
}

void PolicyDialog::setMode(ReferralMode mode)
{
    m_mode = mode;
    // The dropdown is brought in line for callers that set the mode from code. m_mode is already
    // updated at this point, so the field and the member end up equal.
    if (auto *field = findChild<SelectField<ReferralMode> *>(QStringLiteral("policy-mode")))
        field->setValue(mode);
    showMode();
}

// Names the one box in which the current mode takes its value, or null for None. It must agree
// with the visibility rules in showMode(), otherwise an error would land in a hidden box.
FieldBox *PolicyDialog::valueBox() const
{
    switch (m_mode) {
    case ReferralMode::FixedAmount:
        return m_fixedBox;
    case ReferralMode::OrderTotalPercent:
    case ReferralMode::ProfitPercent:
        return m_rateBox;
    case ReferralMode::PayrollBonus:
        return m_bonusBox;
    case ReferralMode::None:
        break;
    }
    return nullptr;
}

QString PolicyDialog::errorText() const
{
    // A hidden banner may still hold the text of an earlier attempt, so the hidden state decides
    // and not the text.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PolicyDialog::showMode()
{
    // Texts typed into a field that hides stay in it.
    m_modeHint->setText(orv::tr(modeHintKey(m_mode)));
    m_fixedBox->setVisible(m_mode == ReferralMode::FixedAmount);
    m_rateBox->setVisible(m_mode == ReferralMode::OrderTotalPercent || m_mode == ReferralMode::ProfitPercent);
    m_bonusBox->setVisible(m_mode == ReferralMode::PayrollBonus);
    // With None the hint under the mode field is all that remains below it.
    m_rest->setVisible(m_mode != ReferralMode::None);
    showErrors();
}

void PolicyDialog::showErrors()
{
    m_nameBox->setError(m_nameError);
    for (FieldBox *box : {m_fixedBox, m_rateBox, m_bonusBox})
        box->setError(box == valueBox() ? m_valueError : std::nullopt);
}

void PolicyDialog::save()
{
    // The check guards a second call while the first send is still running, whatever triggered it.
    if (isBusy())
        return;
    PolicyFormCheck check = checkPolicyForm(form());
    // Both errors are overwritten on each attempt, with an empty one as well, so a message
    // disappears after its field has been corrected.
    m_nameError = check.nameError;
    m_valueError = check.valueError;
    showErrors();
    // The draft exists only when the form passed the check, so nothing is sent without one.
    if (!check.draft)
        return;
    spawn(send(std::move(*check.draft)), "create a referral policy");
}

QCoro::Task<> PolicyDialog::send(ReferralPolicyDraft draft)
{
    QPointer<PolicyDialog> self(this);
    OrvApi *api = m_services.api;
    // The closure owns a copy of the draft and does not capture the dialog, so the call does not
    // read the fields again.
    auto sending = keyedWrite()->sendOnce([api, draft] { return api->createReferralPolicy(draft); });
    const WriteAnswer<ReferralPolicyModel> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // The result is stored before the dialog closes, because runCreate() asks for it after the
    // dialog has ended. It also comes before the visibility check, so a dialog that is no longer
    // on screen still keeps it.
    if (answer.end == WriteEnd::Done)
        m_created = answer.value;
    settle(answer);
    // A dialog that has already left the screen must not be accepted a second time, and a banner
    // in it would not be seen.
    if (!isVisible())
        co_return;
    if (answer.end == WriteEnd::Done) {
        accept();
        co_return;
    }
    // When the answer is presented as an approval, the dialog closes without setting m_created.
    // The tab then neither announces a saved policy nor reloads.
    if (answer.showApproval(host())) {
        accept();
        co_return;
    }
    m_error->setText(answer.text());
    // An answer without a text hides the banner instead of leaving an empty red box.
    m_error->setVisible(!answer.text().isEmpty());
}

PolicyTabView::PolicyTabView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("ref-policies"));
    OrvApi *api = services.api;
    // The view gets one function to load and one to draw. The drawing function is called with each
    // loaded list and builds its widgets from scratch.
    m_view = new AsyncView<std::vector<ReferralPolicyModel>>(
        [api] { return loadPolicies(api); },
        [this](const std::vector<ReferralPolicyModel> &list, std::function<void()>) { return build(list); },
        {.reloadKey = 0});
    m_view->setObjectName(QStringLiteral("policy-view"));
    auto *column = lay::column(this);
    column->addWidget(m_view, 1);
}

PolicyTabView::~PolicyTabView() = default;

void PolicyTabView::reloadList()
{
    // The view starts again when its key changes, so the counter just has to give a value it has
    // not had before.
    ++m_reload;
    m_view->setReloadKey(m_reload);
}

QWidget *PolicyTabView::build(const std::vector<ReferralPolicyModel> &policies)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kL);
    auto *top = new QHBoxLayout;
    auto *subtitle = new PlainLabel(orv::tr("ref.p.subtitle"), Tx::bodyMuted());
    top->addWidget(subtitle, 1);
    top->addWidget(Btn::primary(
        orv::tr("ref.p.new"),
        {.icon = Glyph::Plus, .key = QStringLiteral("policy-new"), .onPressed = [this] { create(); }}));
    column->addLayout(top);

    InfoBanner *banner = nullptr;
    // The pointer refers into the list being drawn and is used only within this statement. Without
    // an active policy the banner turns into a warning.
    if (const ReferralPolicyModel *active = activePolicy(policies))
        banner = new InfoBanner(activePolicyText(*active), Tone::Success, Glyph::CheckCircle);
    else
        banner = new InfoBanner(orv::tr("ref.p.noActive"), Tone::Warning, Glyph::WarningTriangle);
    banner->setObjectName(QStringLiteral("policy-banner"));
    column->addWidget(banner);

    using P = ReferralPolicyModel;
    std::vector<Col<P>> cols;
    // The name, the mode, the value and the orders it counts are read whole, on two lines where their
    // column is narrow; the version, the state and the actions take the width of what they show.
    cols.push_back({.title = orv::tr("ref.p.col.name"),
                    .cell = [](const P &p) { return new TwoLine(oneLine(readableText(p.name)), QString()); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.p.col.version"),
                    .cell =
                        [](const P &p) {
                            return cellText(QStringLiteral("v") + QString::number(p.version),
                                            Tx::tnum(Tx::cell()));
                        },
                    .flex = 0});
    cols.push_back({.title = orv::tr("ref.p.col.mode"),
                    .cell = [](const P &p) { return new TwoLine(modeText(p.mode), QString()); },
                    .flex = 0,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.p.col.value"),
                    .cell = [](const P &p) { return new TwoLine(policyValueText(p), QString(), Tx::tnum(Tx::cell())); },
                    .flex = 0,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.p.col.eligibility"),
                    .cell =
                        [](const P &p) {
                            // The pro rata note is joined to the eligibility text, so the table
                            // needs no column of its own for it.
                            return new TwoLine(eligibilityText(p.eligibility) +
                                                   (p.proRata ? QStringLiteral(" · ") + orv::tr("ref.p.proRata")
                                                              : QString()),
                                               QString(), Tx::cellMuted());
                        },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.p.col.status"),
                    .cell =
                        [](const P &p) {
                            auto *cell = new QWidget;
                            auto *line = lay::row(cell);
                            auto *pill = new StatusPill(oneLine(policyStatusText(p.status)),
                                                        policyTone(p.status), false, true);
                            pill->setObjectName(QStringLiteral("policy-status-") +
                                                (p.id ? QString::number(*p.id) : QString()));
                            line->addWidget(pill);
                            // The spare width goes to the stretch, so the pill keeps its natural
                            // size.
                            line->addStretch(1);
                            return cell;
                        },
                    .flex = 0});
    int actionsWidth = 0;
    for (const P &p : policies) {
        // The actions column has a fixed width, so each row's buttons are built once just to be
        // measured; the unique_ptr deletes them at the end of the pass. A size hint of 120 gives
        // 122 plus the cell padding on both sides, and the widest row wins. Buttons added to
        // policyRowActions() are counted without a change here.
        const std::unique_ptr<QWidget> actions(policyRowActions(this, p));
        actionsWidth = std::max(actionsWidth, actions->sizeHint().width() + 2 * OrvTableBase::kCellPad + 2);
    }
    cols.push_back({.title = QString(),
                    .cell = [this](const P &p) { return policyRowActions(this, p); },
                    .width = actionsWidth,
                    .align = kAlignNumeric});
    auto *table = new OrvTable<P>(std::move(cols), policies, {.rowHeight = 40});
    table->setObjectName(QStringLiteral("policy-table"));
    column->addWidget(new Panel(table), 1);
    return box;
}

void PolicyTabView::create()
{
    // The flag is set inside the coroutine and not here. A QCoro task runs at once up to its first
    // suspension, so a second click already finds it set.
    if (!m_busy)
        spawn(runCreate(), "create a referral policy");
}

QCoro::Task<> PolicyTabView::runCreate()
{
    QPointer<PolicyTabView> self(this);
    m_busy = true;
    // The pointer keeps the dialog alive through the wait, because its host and its created policy
    // are read after it has closed.
    const WriteDialogPtr<PolicyDialog> dialog(new PolicyDialog(this, m_services));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    // With the tab gone its members are out of reach, m_busy included. The outcome is then
    // reported through the dialog's host, with the saved text handed along because the toast below
    // will not be shown.
    if (!self) {
        reportUnseenEnd(dialog->host(), end, orv::tr("ref.p.saved"));
        co_return;
    }
    // The flag is released before the result is looked at, so the early return below cannot leave
    // the actions blocked.
    m_busy = false;
    reportUnseenEnd(this, end);
    // Both conditions are needed: an ended dialog does not by itself mean that a policy was
    // created.
    if (!end.done() || !dialog->created())
        co_return;
    Toast::show(this, orv::tr("ref.p.saved"), Tone::Success, Toast::kErrorDuration);
    reloadList();
}

void PolicyTabView::activate(const ReferralPolicyModel &policy)
{
    // The coroutine reads the id without testing it, so a policy that has none is stopped here.
    // The same holds for archive().
    if (!m_busy && policy.id)
        spawn(runActivate(policy), "activate a referral policy");
}

// The policy is taken by value, because the caller's object may be gone by the time the question
// is answered.
QCoro::Task<> PolicyTabView::runActivate(ReferralPolicyModel policy)
{
    QPointer<PolicyTabView> self(this);
    // Set before the question is asked, so no other action can start while the confirmation is
    // open.
    m_busy = true;
    auto asking = confirmDialog(
        this, orv::tr("ref.p.activate"),
        orv::tr("ref.p.activate.ask", {{"name", readableText(policy.name)}, {"v", QString::number(policy.version)}}),
        orv::tr("ref.p.activate"), false);
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    if (!yes) {
        // Saying no must release the flag too, or the tab would ignore its buttons from then on.
        m_busy = false;
        co_return;
    }
    OrvApi *api = m_services.api;
    const qint64 id = *policy.id;
    // Only the id goes into the request; the name and version served for the question alone.
    auto sending = m_write->sendOnce([api, id] { return api->activateReferralPolicy(id); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    m_busy = false;
    if (answer.end != WriteEnd::Done) {
        // The four-eyes refusal has its own words: a policy the user made is activated by another.
        answer.report(this, {{QStringLiteral("SELF_APPROVAL_FORBIDDEN"), orv::tr("ref.err.self")}});
        co_return;
    }
    Toast::show(this, orv::tr("ref.p.activate.done"));
    // The list is loaded again rather than patched, so the banner and the buttons of all rows
    // reflect the new state.
    reloadList();
}

void PolicyTabView::archive(const ReferralPolicyModel &policy)
{
    if (!m_busy && policy.id)
        spawn(runArchive(policy), "archive a referral policy");
}

QCoro::Task<> PolicyTabView::runArchive(ReferralPolicyModel policy)
{
    // Follows the same steps as runActivate() without the question, and uses the same m_write. The
    // shared m_busy keeps the two from overlapping on it.
    QPointer<PolicyTabView> self(this);
    m_busy = true;
    OrvApi *api = m_services.api;
    const qint64 id = *policy.id;
    auto sending = m_write->sendOnce([api, id] { return api->archiveReferralPolicy(id); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    m_busy = false;
    // On any other end the list stays as it is, and the message comes from the answer itself.
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        co_return;
    }
    Toast::show(this, orv::tr("ref.p.archive.done"));
    reloadList();
}

} // namespace orv
