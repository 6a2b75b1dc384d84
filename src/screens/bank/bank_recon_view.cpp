/*
 * Draws the reconciliation of one bank account over one period and lets the user approve it. A
 * change of account or period goes through rebuild, which recreates the filter bar and an
 * AsyncView; its loader asks the API, and body turns the answer into panels, a verdict and lists
 * of items. A tapped statement line leads to openLine and the approve button to runApprove. Both
 * are coroutines that check a QPointer after a wait, since the view may be gone by then, and both
 * reload whichever view is shown at that moment. The KeyedWrite behind approvals is kept across
 * rebuilds.
 */
#include "screens/bank/bank_recon_view.h"

#include "api/api_error.h"
#include "api/models/accounts.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/bank/bank_rules.h"
#include "session/session_controller.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/fields/select_field.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/money_text.h"
#include "widgets/orv_dialog.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/period_button.h"
#include "widgets/plain_label.h"
#include "widgets/state_box.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QBoxLayout>
#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace orv {

namespace {

// Two panels side by side from 900 px of width, else one above the other.
class ReconPanelsRow final : public QWidget
{
public:
    // Both panels get the same stretch, so neither is favoured when they share the width. The row
    // starts horizontal and takes its real direction from its resize events.
    ReconPanelsRow(QWidget *left, QWidget *right)
    {
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(Space::kXl);
        m_box->addWidget(left, 1);
        m_box->addWidget(right, 1);
    }

protected:
    // Decides on the new width carried by the event: 899 px stacks the panels with the left one on
    // top, 900 px puts them side by side. The layout is turned in place, so the panels are neither
    // recreated nor reparented.
    void resizeEvent(QResizeEvent *event) override
    {
        m_box->setDirection(event->size().width() >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout *m_box;
};

// A row of a reconciliation panel: the label and the amount with the currency word, or the absent text
// in amber.
QWidget *reconFigure(const QString &label, const std::optional<Money> &amount, bool strong,
                     const QString &absent = QStringLiteral("—"), const QString &key = {})
{
    // The optional is tested, not its value, so a zero amount is still drawn as money. The absent
    // text stands for a figure the answer did not give.
    auto *w = new QWidget;
    if (!key.isEmpty())
        w->setObjectName(key);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, Space::kXxs, 0, Space::kXxs);
    row->addWidget(new TextLine(label, strong ? Tx::bodyStrong() : Tx::body()), 1);
    if (amount) {
        row->addWidget(new MoneyText(*amount, {.style = strong ? Tx::moneyStrong() : Tx::money(), .currency = true}));
    } else {
        auto *missing = new TextLine(absent, Tx::body().withColor(Pal::amber()));
        missing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(missing);
    }
    return w;
}

QFrame *reconDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::lightLine().name()));
    return line;
}

// The rows arrive without a parent and get one through the layouts, in the order given. A row
// widget therefore belongs to this panel afterwards and must not be put into a second one.
QWidget *reconPanel(const QString &key, const QString &title, const std::vector<QWidget *> &rows)
{
    auto *inner = new QWidget;
    auto *column = lay::column(inner, 0);
    column->addWidget(new PanelHeader(title));
    auto *rowsBox = new QVBoxLayout;
    rowsBox->setContentsMargins(20, 10, 20, 14);
    rowsBox->setSpacing(Space::kXs);
    for (QWidget *r : rows)
        rowsBox->addWidget(r);
    // Takes up the spare height, so the shorter of two panels side by side keeps its figures at
    // the top.
    rowsBox->addStretch(1);
    column->addLayout(rowsBox, 1);
    auto *panel = new Panel(inner);
    panel->setObjectName(key);
    return panel;
}

// A tappable item row of the unmatched list.
class ReconItemRow final : public QWidget
{
public:
    explicit ReconItemRow(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap counts when the left button is released inside the row; pressing on it and
        // dragging away before the release cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The copy keeps the closure alive while it runs, because a tap can lead to a reload
            // that deletes this row together with m_onTap. Touch no member of the row after the
            // call.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// The fixed width makes the amounts of successive rows line up as a column, whatever their number
// of digits.
MoneyText *reconSignedText(const Money &amount, int width)
{
    auto *m = new MoneyText(amount, {.isSigned = true, .colorize = true});
    m->setFixedWidth(width);
    return m;
}

// The approval's question: the account and period, a comment, cancel and approve.
class ReconApproveDialog final : public OrvDialog
{
public:
    // Both buttons end the dialog through QDialog's reject and accept, and runApprove waits for
    // the finished signal that follows. The comment is optional: approving with an empty field is
    // accepted here.
    ReconApproveDialog(QWidget *context, const QString &text)
        : OrvDialog(context, orv::tr("recon.approve.title"))
    {
        setObjectName(QStringLiteral("recon-approve-dialog"));
        setFixedWidth(460);
        auto *label = new PlainLabel(text, Tx::body());
        label->setWordWrap(true);
        content()->addWidget(label);
        m_comment = new QLineEdit;
        m_comment->setObjectName(QStringLiteral("recon-comment"));
        m_comment->setPlaceholderText(orv::tr("recon.comment"));
        content()->addWidget(m_comment);
        addAction(Btn::secondary(orv::tr("btn.cancel"),
                                 {.key = QStringLiteral("recon-approve-cancel"), .onPressed = [this] { reject(); }}));
        addAction(Btn::primary(orv::tr("recon.approve"),
                               {.key = QStringLiteral("recon-approve-ok"), .onPressed = [this] { accept(); }}));
    }

    QLineEdit *comment() const { return m_comment; }

private:
    QLineEdit *m_comment;
};

} // namespace

// m_period is computed from m_env, so m_env has to stay declared before it in the class: members
// are initialised in declaration order, not in the order of this list. The first rebuild needs the
// period and the column, so it comes last.
BankReconView::BankReconView(OrvApi *api, const KitEnv &env, SessionController *session,
                             std::vector<Account> accounts, BankHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_session(session)
    , m_accounts(std::move(accounts))
    , m_hooks(std::move(hooks))
    , m_period(Period::of(PeriodPreset::Month, m_env.todayDate()))
    , m_column(lay::column(this, Space::kXl))
{
    // Counts the member, because the accounts parameter has already been moved from.
    setObjectName(QStringLiteral("recon-") + QString::number(m_accounts.size()));
    rebuild();
}

BankReconView::~BankReconView() = default;

// The fallback to the first account is worked out at each call and not stored, so m_chosen stays
// empty until setAccount finds a match.
std::optional<AccountRef> BankReconView::account() const
{
    if (m_chosen)
        return m_chosen;
    if (!m_accounts.empty())
        return m_accounts.front().ref;
    return std::nullopt;
}

QDate BankReconView::periodEnd() const
{
    return m_period.to ? *m_period.to : m_period.from.value_or(QDate());
}

// A key that matches none of the accounts leaves the earlier choice in place. The rebuild runs
// even then, which puts the select field back to the account really in use.
void BankReconView::setAccount(const QString &key)
{
    for (const Account &a : m_accounts) {
        if (a.ref.key() == key) {
            m_chosen = a.ref;
            break;
        }
    }
    rebuild();
}

void BankReconView::setPeriod(const Period &period)
{
    m_period = period;
    rebuild();
}

// Builds the whole tab anew from m_accounts, m_period and the current account. State that has to
// survive a change of filter must live in members, not in the widgets made here.
void BankReconView::rebuild()
{
    lay::clear(m_column, {.hide = false});
    // The pointer is reset before anything else because the pick state below returns without
    // making a new view; openLine and runApprove test it before they reload.
    m_view = nullptr;
    const std::optional<AccountRef> acc = account();

    auto *bar = new QWidget;
    auto *row = lay::row(bar, Space::kL);
    SelectField<QString>::Options options;
    for (const Account &a : m_accounts)
        options.emplace_back(a.ref.key(), a.ref.name);
    // The callbacks hold a guarded pointer, so one that fires after the view is gone does nothing.
    QPointer<BankReconView> self(this);
    auto *select = new SelectField<QString>(acc ? std::optional(acc->key()) : std::nullopt, std::move(options),
                                            [self](const QString &key) {
                                                if (self)
                                                    self->setAccount(key);
                                            });
    select->setObjectName(QStringLiteral("recon-account"));
    select->setFixedWidth(280);
    row->addWidget(select);
    auto *periodButton = new PeriodButton(m_period, m_env.todayDate(),
                                          {.onChanged =
                                               [self](const Period &p) {
                                                   if (self)
                                                       self->setPeriod(p);
                                               },
                                           .offerAll = true});
    periodButton->setObjectName(QStringLiteral("recon-period"));
    row->addWidget(periodButton);
    row->addStretch(1);
    m_column->addWidget(bar);

    // Reached with an empty account list or with a period that has no start. Nothing is requested
    // then, and m_view stays null.
    if (!acc || !m_period.from) {
        auto *pick = new StateBox(Glyph::Bank, orv::tr("recon.pick"), {}, nullptr, Tone::Neutral);
        pick->setObjectName(QStringLiteral("recon-pick"));
        m_column->addWidget(pick);
        m_column->addStretch(1);
        return;
    }
    OrvApi *api = m_api;
    // Plain copies for the loader, which can run again on a later reload. It must keep asking for
    // the selection this view was made for, even if the members have changed by then.
    const AccountRef account = *acc;
    const QDate from = *m_period.from;
    const QDate to = periodEnd();
    // The loader captures values alone, while the builder uses this, which owns the view through
    // the column. The reload key joins account, start and end with a bar, so a change in one of
    // the three gives a different key.
    m_view = new AsyncView<BankReconciliation>(
        [api, account, from, to] { return api->bankReconciliation(account, from, to); },
        [this](const BankReconciliation &r, std::function<void()>) { return body(r); },
        {.reloadKey = account.key() + u'|' + Fmt::iso(from) + u'|' + Fmt::iso(to)});
    m_view->setObjectName(QStringLiteral("recon-view"));
    m_column->addWidget(m_view);
    m_column->addStretch(1);
}

// Turns one answer into a widget tree and returns its root without a parent. The answer is read
// during the build only: the callbacks made here copy the line id or a guarded pointer and never
// hold a reference into r.
QWidget *BankReconView::body(const BankReconciliation &r)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXl);

    // The statement's side and the book's side.
    const QString unconfirmed = orv::tr("recon.unconfirmed");
    auto *eqRow = new QWidget;
    auto *eq = new QHBoxLayout(eqRow);
    eq->setContentsMargins(0, Space::kM, 0, 0);
    eq->setSpacing(10);
    // No value means that the check could not be made, and then no pill appears. Testing the
    // optional as if it were the bool would show a failed check as a good one.
    if (const std::optional<bool> balances = r.statementBalances()) {
        auto *pill = new StatusPill(orv::tr(*balances ? "recon.eq.ok" : "recon.eq.bad"),
                                    *balances ? Tone::Success : Tone::Danger, false, true);
        pill->setObjectName(QStringLiteral("recon-eq"));
        eq->addWidget(pill);
    }
    if (r.statementLines) {
        auto *lines = new TextLine(orv::tr("recon.lines", {{"n", QString::number(*r.statementLines)}}),
                                   Tx::bodyMuted());
        lines->setObjectName(QStringLiteral("recon-lines"));
        eq->addWidget(lines);
    }
    eq->addStretch(1);
    QWidget *bank = reconPanel(
        QStringLiteral("recon-bank"), orv::tr("recon.bank"),
        {reconFigure(orv::tr("recon.opening"), r.statementOpening, false, unconfirmed,
                     QStringLiteral("recon-st-opening")),
         reconFigure(orv::tr("recon.in"), r.statementIn, false, QStringLiteral("—"), QStringLiteral("recon-st-in")),
         reconFigure(orv::tr("recon.out"), r.statementOut, false, QStringLiteral("—"), QStringLiteral("recon-st-out")),
         reconFigure(orv::tr("recon.closing"), r.statementClosing, true, unconfirmed,
                     QStringLiteral("recon-st-closing")),
         eqRow});
    // For unmatched and outstanding items the total from the answer wins, and the sum over the
    // listed items steps in when it is missing. With no total and items of +100 and -30 the row
    // shows 70. Both cases use signed amounts, outflows being negative in the sum.
    std::vector<QWidget *> bookRows{
        reconFigure(orv::tr("recon.opening"), r.bookOpening, false, QStringLiteral("—"),
                    QStringLiteral("recon-book-opening")),
        reconFigure(orv::tr("recon.closing"), r.bookClosing, true, QStringLiteral("—"),
                    QStringLiteral("recon-book-closing")),
        reconDivider(),
        reconFigure(orv::tr("recon.unmatched"), r.unmatchedTotal.value_or(reconUnmatchedSum(r.unmatched)), false,
                    QStringLiteral("—"), QStringLiteral("recon-book-unmatched")),
        reconFigure(orv::tr("recon.outstanding"), r.outstandingTotal.value_or(reconOutstandingSum(r.outstanding)),
                    false, QStringLiteral("—"), QStringLiteral("recon-book-outstanding")),
        reconFigure(orv::tr("recon.transit"), r.inTransit, false, QStringLiteral("—"),
                    QStringLiteral("recon-book-transit")),
        reconFigure(orv::tr("recon.fees"), r.feesUnposted, false, QStringLiteral("—"),
                    QStringLiteral("recon-book-fees"))};
    // Unlike the other figures, this one gets no dash when it is missing: the row is left out.
    if (r.observedVsBook)
        bookRows.push_back(reconFigure(orv::tr("recon.observed"), r.observedVsBook, false, QStringLiteral("—"),
                                       QStringLiteral("recon-book-observed")));
    QWidget *book = reconPanel(QStringLiteral("recon-book"), orv::tr("recon.book"), bookRows);
    column->addWidget(new ReconPanelsRow(bank, book));

    // The result: the difference, the verdict and the approval.
    auto *result = new QWidget;
    auto *resultRow = new QHBoxLayout(result);
    resultRow->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
    resultRow->setSpacing(Space::kXl);
    auto *diffColumn = new QVBoxLayout;
    diffColumn->setSpacing(Space::kXs);
    diffColumn->addWidget(new TextLine(orv::tr("recon.difference"), Tx::bodyMuted()));
    // Either widget gets the same object name below, so the figure can be found whether or not
    // there is a difference to show.
    QWidget *diff = nullptr;
    if (r.difference) {
        diff = new MoneyText(*r.difference, {.style = Tx::keyFigure(), .isSigned = true, .currency = true,
                                             .colorize = true, .align = Qt::AlignLeft | Qt::AlignVCenter});
    } else {
        diff = new TextLine(QStringLiteral("—"), Tx::keyFigure().withColor(Pal::faint()));
    }
    diff->setObjectName(QStringLiteral("recon-diff"));
    diffColumn->addWidget(diff);
    resultRow->addLayout(diffColumn);
    const LabelTone st = reconStatus(r.status);
    auto *statusPill = new StatusPill(st.label, st.tone);
    statusPill->setObjectName(QStringLiteral("recon-status"));
    resultRow->addWidget(statusPill, 0, Qt::AlignVCenter);
    resultRow->addStretch(1);
    // An approved reconciliation shows who approved it and when, in place of the button. Otherwise
    // the button is present but gets an empty handler until the answer counts as reconciled, so
    // approve cannot be started from it too early.
    if (!r.approved()) {
        QPointer<BankReconView> self(this);
        // The busy state comes from m_approval, which outlives the widgets. A button drawn while
        // an approval is still being sent therefore starts out busy.
        auto *approveBtn = Btn::primary(orv::tr("recon.approve"),
                                        {.busy = m_approval && m_approval->isBusy(),
                                         .key = QStringLiteral("recon-approve"),
                                         .onPressed = r.reconciled() ? std::function<void()>([self] {
                                             if (self)
                                                 self->approve();
                                         })
                                                                     : std::function<void()>()});
        resultRow->addWidget(approveBtn, 0, Qt::AlignVCenter);
    } else {
        // A missing name and an empty one both read as a dash, and so does a missing time.
        auto *approved = new StatusPill(
            orv::tr("recon.approvedBy",
                    {{"by", r.approvedBy && !r.approvedBy->isEmpty() ? *r.approvedBy : QStringLiteral("—")},
                     {"at", r.approvedAt ? Fmt::dateTime(*r.approvedAt) : QStringLiteral("—")}}),
            Tone::Success);
        approved->setObjectName(QStringLiteral("recon-approved"));
        resultRow->addWidget(approved, 0, Qt::AlignVCenter);
    }
    auto *resultPanel = new Panel(result);
    resultPanel->setObjectName(QStringLiteral("recon-result"));
    column->addWidget(resultPanel);

    if (!r.formula.isEmpty()) {
        auto *formula = new PlainLabel(readableText(r.formula), Tx::caption());
        formula->setObjectName(QStringLiteral("recon-formula"));
        formula->setWordWrap(true);
        column->addWidget(formula);
    }
    // Two reasons can hold up the approval, and the hint tells them apart: a statement balance
    // that is not confirmed, or else a remaining difference.
    if (!r.reconciled()) {
        auto *hint = new PlainLabel(orv::tr(r.unconfirmed() ? "recon.hint.unconfirmed" : "recon.hint.diff"),
                                    Tx::bodyMuted());
        hint->setObjectName(QStringLiteral("recon-hint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }

    // The statement lines that explain part of the difference.
    auto *items = new QWidget;
    auto *itemsColumn = lay::column(items, 0);
    itemsColumn->addWidget(new PanelHeader(
        orv::tr("recon.items"), orv::tr("recon.items.sub", {{"n", QString::number(r.unmatched.size())}})));
    if (r.unmatched.empty()) {
        auto *none = new PlainLabel(orv::tr("recon.items.none"), Tx::bodyMuted());
        none->setContentsMargins(20, 14, 20, 14);
        itemsColumn->addWidget(none);
    }
    QPointer<BankReconView> self(this);
    for (const ReconUnmatched &item : r.unmatched) {
        // Copied out of the item, because the tap comes long after the loop and the answer may
        // have been replaced by then.
        const qint64 lineId = item.lineId;
        auto *row = new ReconItemRow([self, lineId] {
            if (self)
                spawn(self->openLine(lineId), "open a statement line from the reconciliation");
        });
        row->setObjectName(QStringLiteral("recon-line-") + QString::number(lineId));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(Space::kXxl, Space::kM, Space::kXl, Space::kM);
        h->setSpacing(Space::kL);
        auto *date = new TextLine(Fmt::date(item.date), Tx::cell());
        date->setFixedWidth(110);
        h->addWidget(date);
        // A counterparty made of blanks counts as missing and gives way to the word for the
        // direction. A document number is appended when there is one: name X and number 15 read "X
        // · 15".
        QString first = item.counterparty.trimmed().isEmpty()
                            ? orv::tr(item.direction == Direction::Outflow ? "dir.out" : "dir.in")
                            : item.counterparty;
        if (!item.docNumber.isEmpty())
            first += QStringLiteral(" · ") + item.docNumber;
        // The category is put in first without a test; reason and owner join it when they are not
        // empty, so no separator is left hanging.
        QStringList second{reconCategoryText(item.category)};
        if (!item.reason.isEmpty())
            second << readableText(item.reason);
        if (!item.owner.isEmpty())
            second << orv::tr("recon.owner") + QStringLiteral(": ") + item.owner;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Space::kXxs);
        texts->addWidget(new TextLine(first, Tx::bodyStrong()));
        texts->addWidget(new TextLine(second.join(QStringLiteral(" · ")), Tx::caption()));
        h->addLayout(texts, 1);
        // The colour follows reconUnmatchedAgeTone, which turns amber at 3 days and red at 8. The
        // outstanding list below uses its own rule without the amber step.
        auto *age = new StatusPill(orv::tr("recon.age", {{"n", QString::number(item.ageDays)}}),
                                   reconUnmatchedAgeTone(item.ageDays), false, true);
        age->setObjectName(QStringLiteral("recon-age"));
        h->addWidget(age);
        h->addWidget(reconSignedText(reconSigned(item), 150));
        h->addWidget(new TextLine(QStringLiteral("›"), Tx::bodyMuted()));
        itemsColumn->addWidget(row);
    }
    auto *itemsPanel = new Panel(items);
    itemsPanel->setObjectName(QStringLiteral("recon-items"));
    column->addWidget(itemsPanel);

    // Book payments not yet seen on a statement.
    if (!r.outstanding.empty()) {
        // With no outstanding payments the whole panel is left out, whereas the panel above stays
        // and says that it has no items.
        auto *out = new QWidget;
        auto *outColumn = lay::column(out, 0);
        outColumn->addWidget(new PanelHeader(orv::tr("recon.outstanding.title"),
                                             orv::tr("recon.items.sub",
                                                     {{"n", QString::number(r.outstanding.size())}})));
        for (const ReconOutstanding &item : r.outstanding) {
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(Space::kXxl, Space::kM, Space::kXl, Space::kM);
            h->setSpacing(Space::kL);
            // The date is optional here, unlike in the unmatched items, so a dash keeps the column
            // filled.
            auto *date = new TextLine(item.date ? Fmt::date(*item.date) : QStringLiteral("—"), Tx::cell());
            date->setFixedWidth(110);
            h->addWidget(date);
            QStringList second;
            if (!item.reason.isEmpty())
                second << readableText(item.reason);
            if (!item.owner.isEmpty())
                second << orv::tr("recon.owner") + QStringLiteral(": ") + item.owner;
            auto *texts = new QVBoxLayout;
            texts->setSpacing(Space::kXxs);
            texts->addWidget(new TextLine(item.number, Tx::bodyStrong()));
            texts->addWidget(new TextLine(second.join(QStringLiteral(" · ")), Tx::caption()));
            h->addLayout(texts, 1);
            auto *age = new StatusPill(orv::tr("recon.age", {{"n", QString::number(item.ageDays)}}),
                                       reconOutstandingAgeTone(item.ageDays), false, true);
            age->setObjectName(QStringLiteral("recon-out-age"));
            h->addWidget(age);
            h->addWidget(reconSignedText(reconSigned(item), 150));
            // These rows open nothing and carry no arrow; the gap takes its place beside the
            // amount.
            h->addSpacing(14);
            outColumn->addWidget(row);
        }
        auto *outPanel = new Panel(out);
        outPanel->setObjectName(QStringLiteral("recon-outstanding"));
        column->addWidget(outPanel);
    }
    return box;
}

// Fetches the full line, hands it to the page from the hooks and reloads the figures if that page
// reports a change. A failed fetch ends in a toast, and without an openLine hook the line is
// fetched but nothing opens.
QCoro::Task<> BankReconView::openLine(qint64 lineId)
{
    QPointer<BankReconView> self(this);
    OrvApi *api = m_api;
    BankLine line;
    try {
        line = co_await api->bankLine(lineId);
    } catch (const ApiError &e) {
        if (self)
            Toast::error(this, e);
        co_return;
    }
    // The view may have been destroyed during the request, so self is tested before m_hooks or
    // another member is read.
    if (!self || !m_hooks.openLine)
        co_return;
    // The local copy lives in the coroutine's frame, so the callable stays valid while its page is
    // open even if this view and its m_hooks go away.
    const auto open = m_hooks.openLine;
    QCoro::Task<bool> page = open(this, std::move(line));
    const bool changed = co_await std::move(page);
    // m_view is read now and not before the wait: a rebuild may have replaced it while the page
    // was open, or left it null.
    if (self && changed && m_view)
        co_await m_view->reload();
}

// Ignores the call while an earlier approval is still being sent. runApprove repeats the test for
// those who call it directly.
void BankReconView::approve()
{
    if (!m_approval || !m_approval->isBusy())
        spawn(runApprove(), "approve a bank reconciliation");
}

// Throws std::logic_error without a session. runApprove calls this before it opens the dialog, so
// the user is not asked for a comment that could not be sent.
KeyedWrite *BankReconView::approvalWrite()
{
    // The view also shows the figures without a session (the demo's reading); a write needs one.
    if (!m_session)
        throw std::logic_error("a write needs the session");
    // Made once and then reused, because it has to remember an earlier attempt; a new object per
    // approval would lose that.
    if (!m_approval)
        m_approval = new KeyedWrite(*m_session, this);
    return m_approval;
}

// Asks for the comment, sends the approval and reloads the view. The early ends (no account, no
// start, a send in progress, a cancelled dialog, a skipped write) emit no approvalDone, so a
// caller should not wait for the signal alone.
QCoro::Task<> BankReconView::runApprove()
{
    const std::optional<AccountRef> acc = account();
    KeyedWrite *write = approvalWrite();
    if (!acc || !m_period.from || write->isBusy())
        co_return;
    // Account and dates are fixed before the dialog opens. What the question names is what gets
    // sent, even if the selection changes while it is open.
    const AccountRef account = *acc;
    const QDate from = *m_period.from;
    const QDate to = periodEnd();
    QPointer<BankReconView> self(this);

    auto dialog = std::make_unique<ReconApproveDialog>(
        this, orv::tr("recon.approve.text", {{"account", account.name}, {"period", Fmt::dayRange(from, to)}}));
    // The coroutine's frame owns the dialog, so its comment field can still be read after the
    // finished signal.
    ReconApproveDialog *d = dialog.get();
    dialog->open();
    const int answer = co_await qCoro(d, &QDialog::finished);
    if (!self || answer != QDialog::Accepted)
        co_return;
    const QString typed = d->comment()->text();

    // Identifies this approval for the keyed write. The comment is trimmed, so "ok" and "ok " give
    // the same payload, while another account, period or wording gives a new one.
    const QString payload = account.key() + u'|' + Fmt::iso(from) + u'|' + Fmt::iso(to) + u'|' + typed.trimmed();
    OrvApi *api = m_api;
    // Captures the API pointer and copies of the values but not this, so the call does not depend
    // on the view still being there.
    auto call = [api, account, typed, from, to](WriteKey key) {
        return api->approveBankReconciliation(account, typed, from, std::move(key), to);
    };
    // A QCoro task starts running when it is created, so the send is already under way here. That
    // is why isBusy can be read for the button before the task is awaited.
    auto approving = write->send(payload, std::move(call));
    // Looked up by name, since body may have made a new button since the click, and held in a
    // QPointer, since a rebuild during the send can delete it.
    QPointer<Btn> button = findChild<Btn *>(QStringLiteral("recon-approve"));
    if (button)
        button->setBusy(write->isBusy());
    const WriteAnswer<void> end = co_await std::move(approving);
    if (!self || end.end == WriteEnd::Skipped)
        co_return;
    // On failure the same button is released for another try, and the error is reported before
    // listeners hear that the attempt has ended.
    if (end.end != WriteEnd::Done) {
        if (button)
            button->setBusy(false);
        end.report(this);
        Q_EMIT approvalDone();
        co_return;
    }
    Toast::show(this, orv::tr("recon.approved.done"));
    // The answer is fetched again instead of marking the approval locally, so the approved pill
    // shows the name and time the server gives.
    if (m_view)
        co_await m_view->reload();
    // The reload is one more wait, hence one more test. On success the signal comes after it, when
    // the reload has ended.
    if (self)
        Q_EMIT approvalDone();
}

} // namespace orv
