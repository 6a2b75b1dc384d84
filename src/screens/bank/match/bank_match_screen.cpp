/*
 * Shows the page for one bank statement line: link it to booked entries, post it as a new entry,
 * settle it through transit, reclassify a link or undo the links. Handlers change member state and
 * then call rebuild(), which replaces all widgets from that state, or refreshSums() when only
 * totals and button states move. load() fetches suggestions, categories and the current line
 * together. The ask and pick coroutines gather input, most of it sent through runWrite(), which
 * makes one keyed write, takes over the answered line and loads again. They hold a QPointer to the
 * page and test it after waiting, because the page may be gone by then. Unsent input can be turned
 * into JSON under a key made from the line's id and offered again later.
 */
#include "screens/bank/match/bank_match_screen.h"

#include "api/api_error.h"
#include "api/models/bank_lines.h"
#include "api/models/capabilities.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "api/paged.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/money/entry_detail.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/orv_dialog.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Null entries are skipped, so a caller may list a widget that does not exist this time. The
// stretch takes the spare width: placed before the widgets it pushes them right, placed after them
// it keeps them left.
QWidget *matchRow(std::initializer_list<QWidget *> widgets, bool rightAligned)
{
    auto *w = new QWidget;
    auto *row = lay::row(w, Space::kM);
    if (rightAligned)
        row->addStretch(1);
    for (QWidget *child : widgets)
        if (child)
            row->addWidget(child);
    if (!rightAligned)
        row->addStretch(1);
    return w;
}

// Word wrap lets a long purpose or name grow downwards instead of widening the panel. A non-empty
// key becomes the object name under which the label can be found.
PlainLabel *matchText(const QString &text, const TextStyle &style = Tx::body(), const QString &key = {})
{
    auto *l = new PlainLabel(text, style);
    l->setWordWrap(true);
    if (!key.isEmpty())
        l->setObjectName(key);
    return l;
}

// The panel builders fetch this layout back with layout() and static_cast it to QVBoxLayout, so a
// change of the layout's type here must be made in each of them too.
QFrame *matchPanel(const QString &key)
{
    auto *f = new QFrame;
    f->setObjectName(key);
    f->setFrameShape(QFrame::StyledPanel);
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    col->setSpacing(Space::kM);
    return f;
}

// The kit's dialog frame with its content and action row open to the page that fills it.
class BankLineDialog final : public OrvDialog
{
public:
    using OrvDialog::addAction;
    using OrvDialog::content;
    using OrvDialog::OrvDialog;
};

// Trimming is only for the test. Three spaces become the dash, while " 12 " comes back with its
// spaces.
QString matchDashIfEmpty(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

// What the match page loads: the suggestions, the categories of the line's direction and the
// line as it is now.
struct MatchPage
{
    // In the order the server gave them; the page shows them in that order.
    std::vector<MatchSuggestion> suggestions;
    // Held as they came, inactive ones included. load() filters them when it takes the page over.
    std::vector<Category> categories;
    // Fetched together with the suggestions, so the amounts on the page are as fresh as what is
    // proposed for them.
    BankLine line;
};

// Succeeds or fails as a whole: the caller gets either all three parts or one exception.
QCoro::Task<MatchPage> fetchMatchPage(OrvApi *api, qint64 id, Direction direction)
{
    // All three start at once; each is awaited, so none is left running unobserved.
    auto suggestionsTask = api->bankLineSuggestions(id);
    auto categoriesTask = api->categories(direction);
    auto lineTask = api->bankLine(id);
    // Keeps the first failure in the order of the awaits, not in the order of time. If the
    // suggestions and the line both fail, the suggestions' error is the one reported.
    std::exception_ptr failure;
    MatchPage page;
    try {
        page.suggestions = co_await std::move(suggestionsTask);
    } catch (...) {
        // The exception is stored and not handled here, because C++ allows no co_await inside a
        // catch handler and the two other tasks still have to be awaited.
        failure = std::current_exception();
    }
    try {
        page.categories = co_await std::move(categoriesTask);
    } catch (...) {
        // An earlier failure wins; this one is kept only when the suggestions arrived.
        failure = failure ? failure : std::current_exception();
    }
    try {
        page.line = co_await std::move(lineTask);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    // Thrown only after all three awaits have ended, so leaving this frame does not abandon a
    // running request.
    if (failure)
        std::rethrow_exception(failure);
    co_return page;
}

} // namespace

// The line is copied, so the page does not depend on the caller's object. The page first draws
// itself from that copy, then load() replaces it with the server's current one.
BankMatchScreen::BankMatchScreen(Services &services, const BankLine &line, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_line(std::make_unique<BankLine>(line))
    , m_suggestions(std::make_unique<std::optional<std::vector<MatchSuggestion>>>())
    , m_write(new KeyedWrite(services, this))
    , m_counterparty(std::make_unique<std::optional<Counterparty>>())
    , m_reclass(std::make_unique<std::optional<BankLineMatch>>())
    , m_categories(std::make_unique<std::vector<Category>>())
    , m_allocations(std::make_unique<std::vector<Allocation>>())
{
    setObjectName(QStringLiteral("bank-match"));
    auto *body = new QWidget;
    m_column = lay::column(body);
    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(body, true));
    if (services.session) {
        // Without a session there is no draft store: m_marks keeps its default state and
        // keptOffer() answers null.
        m_marks = DirtyMarks(&services.session->drafts());
        // The kept input of this line may arrive after the page opened (read after the unlock).
        connect(&services.session->drafts(), &DraftStore::changed, this, [this] {
            // Rebuilds only when the offer has to appear or vanish. Rebuilding on other store
            // changes would needlessly replace the field somebody is typing in. The banner's
            // delete button relies on this handler too, as it does not rebuild by itself.
            if (m_content && (keptOffer() != nullptr) != (m_keptOffer != nullptr))
                rebuild();
        });
    }
    rebuild();
    // Runs on the next turn of the event loop, after the constructor has returned. With the page
    // as its context, the timer does nothing if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { spawn(load(), "bank line load"); });
}

// The mark is held outside the page, so a page destroyed with input in it has to take its mark
// back, or the line would stay marked with nobody left to clear it.
BankMatchScreen::~BankMatchScreen()
{
    if (m_marked)
        m_marks.mark(keptKey(), false);
}

QString BankMatchScreen::keptKey() const
{
    return QStringLiteral("kept.bankline.") + QString::number(m_line->id);
}

// A chosen type, a started reclassification or a composed part counts as input. Amount and comment
// text alone do not: their fields exist only while a type is chosen, and text left after a cancel
// is not worth a warning.
bool BankMatchScreen::hasInput() const
{
    return !m_postType.isEmpty() || m_reclass->has_value() || !m_parts.empty();
}

// An empty result means there is nothing to keep. A page that is leaving counts as such, since its
// input has been given up.
std::optional<KeptForm::Input> BankMatchScreen::keptInput() const
{
    // A write on its way, or one whose end is unclear, is settled by its own key.
    if (!hasInput() || m_leaving || m_write->inputsLocked())
        return std::nullopt;
    // The snapshot is taken before the comparison below, which sets the whole current input
    // against the whole queued one; a single changed field makes them differ.
    Json map = keptMap();
    // What the server queued for approval stays on the page for another try, but it is taken: offered
    // again after the lock it would be sent for approval twice. Changed since, it is new input.
    if (m_queuedInput && *m_queuedInput == map)
        return std::nullopt;
    return Input{keptKey(), std::move(map)};
}

// refreshSums() calls this on each change of an amount, so the mark is passed on only when the
// answer has turned from yes to no or back.
void BankMatchScreen::syncMark()
{
    // While the page is leaving the answer is no, whatever the fields still hold.
    const bool holds = hasInput() && !m_leaving;
    if (holds == m_marked)
        return;
    m_marked = holds;
    m_marks.mark(keptKey(), holds);
}

namespace {

// Amounts are kept as plain decimals, not as the field showed them: the page may open again in another
// language.
Json keptAmount(const QString &text)
{
    // Text that does not parse as money is kept as an empty string, so a half-typed amount is not
    // carried over.
    const std::optional<Money> m = MoneyInputFormatter::parse(text);
    return m ? Json(m->toDecimalString().toStdString()) : Json("");
}

QString amountFromKept(const Json &map, const char *key)
{
    // The way back from keptAmount(): the plain decimal becomes the text the field shows now. A
    // value that is not an amount gives an empty text.
    const std::optional<Money> m = Money::tryParse(keptText(map, key));
    return m ? MoneyInputFormatter::textOf(*m) : QString();
}

} // namespace

// A snapshot of the whole posting and matching input. giveKept() reads the same names, so a name
// changed here must change there as well. The map is also compared with m_queuedInput, so the same
// input has to give an equal map each time: nothing like a time or a counter may go in.
Json BankMatchScreen::keptMap() const
{
    Json kept = Json::object();
    kept["post_type"] = m_postType.toStdString();
    kept["counterparty"] = keptCounterparty(*m_counterparty);
    // No choice is kept as JSON null, apart from the ids a user can pick.
    kept["category"] = m_categoryId ? Json(*m_categoryId) : Json();
    kept["po"] = m_purchaseOrderId ? Json(*m_purchaseOrderId) : Json();
    Json allocations = Json::array();
    for (const Allocation &a : *m_allocations)
        allocations.push_back(Json{{"order_id", a.orderId},
                                   {"order_number", a.orderNumber.toStdString()},
                                   {"amount", a.amount.toDecimalString().toStdString()}});
    kept["allocations"] = std::move(allocations);
    kept["amount"] = keptAmount(m_amountText);
    kept["fee"] = keptAmount(m_feeText);
    kept["comment"] = m_commentText.toStdString();
    // Only the payment id is kept, not the link itself. giveKept() looks the link up again in the
    // line as it is by then.
    kept["reclass"] = m_reclass->has_value() ? Json((*m_reclass)->paymentId) : Json();
    Json parts = Json::array();
    // The direction is kept with each part because an entry may run against the line, and the
    // composed sum depends on that.
    for (const ComposedPart &p : m_parts)
        parts.push_back(Json{{"payment_id", p.paymentId},
                             {"label", p.label.toStdString()},
                             {"direction", code(p.direction).toStdString()},
                             {"amount", keptAmount(p.amountText)}});
    kept["parts"] = std::move(parts);
    return kept;
}

// Replaces the page's input with a kept snapshot. The line may have changed since it was taken, so
// the values are checked one by one and what no longer fits is dropped while the rest is used.
void BankMatchScreen::giveKept(const Json &map)
{
    // Anything but an object leaves the present input untouched.
    if (!map.is_object())
        return;
    // A reclassification continues only while the link it reclassifies still stands.
    m_reclass->reset();
    if (const std::optional<qint64> pid = keptInt(map, "reclass"))
        for (const BankLineMatch &m : m_line->matches)
            if (m.paymentId == *pid && !m.unmatchedAt)
                *m_reclass = m;
    const QString type = keptText(map, "post_type");
    // This needs m_reclass to be settled first, because the types on offer depend on the direction
    // and on whether a link is being reclassified. A type not on offer becomes empty, so no chip
    // is selected and the form stays closed.
    m_postType = linePostTypes(m_line->direction, m_reclass->has_value()).contains(type) ? type : QString();
    *m_counterparty = counterpartyFromKept(map, "counterparty");
    m_categoryId = keptInt(map, "category");
    m_purchaseOrderId = keptInt(map, "po");
    m_allocations->clear();
    if (const auto it = map.find("allocations"); it != map.end() && it->is_array())
        for (const Json &row : *it) {
            const std::optional<qint64> order = keptInt(row, "order_id");
            const std::optional<Money> amount = Money::tryParse(keptText(row, "amount"));
            // A row without an order id or a readable amount is left out; the other rows still
            // count.
            if (order && amount)
                m_allocations->push_back({*order, keptText(row, "order_number"), *amount});
        }
    m_amountText = amountFromKept(map, "amount");
    m_feeText = amountFromKept(map, "fee");
    m_commentText = keptText(map, "comment");
    m_parts.clear();
    // A part is nothing without its payment id and is then skipped. An unreadable amount only
    // leaves the part with an empty field to fill in.
    if (const auto it = map.find("parts"); it != map.end() && it->is_array())
        for (const Json &row : *it)
            if (const std::optional<qint64> pid = keptInt(row, "payment_id"))
                m_parts.push_back({*pid, keptText(row, "label"), parse<Direction>(keptText(row, "direction")),
                                   amountFromKept(row, "amount")});
    // rebuild() ends in refreshSums() and through it in syncMark(), so the restored input is
    // marked as unsaved again.
    rebuild();
}

// Bound to the restore button of the banner that rebuild() draws when keptOffer() says so.
void BankMatchScreen::restoreKept()
{
    // A running write ends by clearing or recording the page's input, so that input is not swapped
    // for a kept one meanwhile.
    if (!m_services.session || isBusy())
        return;
    DraftStore &drafts = m_services.session->drafts();
    // A copy of the stored value, still valid after the remove() below.
    const std::optional<Json> kept = drafts.peek(keptKey());
    if (!kept)
        return;
    // Taken back, it is the page's own input again (kept anew if the window closes the page), and it is
    // offered no more.
    drafts.remove(keptKey());
    giveKept(*kept);
}

// A yes or no given as a pointer: the page itself for yes, null for no. The callers here test it
// only against null, and the banner itself is made in rebuild().
QWidget *BankMatchScreen::keptOffer()
{
    // Restoring replaces the input, so it is not offered over input already on the page. Nor is it
    // offered once the line has no rest, when the suggestion and composer panels are gone.
    if (!m_services.session || hasInput() || isBusy() || rest().isZero() ||
        !m_services.session->drafts().peek(keptKey()))
        return nullptr;
    return this;
}

// Shows the page and waits until it closes. True comes only from a pop that carried m_changed as
// true; a page closed without a result reads as unchanged.
QCoro::Task<bool> BankMatchScreen::open(QWidget *context, Services &services, BankLine line)
{
    auto *page = new BankMatchScreen(services, line);
    const QVariant result = co_await pushPageRaw(context, orv::tr("line.match"), page);
    co_return result.isValid() && result.toBool();
}

// Answers no to the request and pops the page itself on the next turn of the event loop, with
// m_changed as the result. That way open() learns of a change even when the page is left by a
// plain step back.
bool BankMatchScreen::mayPop()
{
    QTimer::singleShot(0, this, [this] {
        // Two requests may be queued before the first timer fires. The first sets m_leaving and
        // the second stops here, so the page is popped once.
        if (m_leaving)
            return;
        m_leaving = true;
        // If there is no stack or the pop is refused, the page stays. The flag must then be
        // lowered again, or the input would no longer be kept or marked and later requests to
        // leave would be ignored.
        if (PageStack *stack = PageStack::of(this); !stack || !stack->popPage(this, QVariant(m_changed)))
            m_leaving = false;
    });
    return false;
}

void BankMatchScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout changes at 1000 px; a rebuild only when the width crosses it keeps focus and input.
    if ((width() >= 1000) != m_wide)
        QTimer::singleShot(0, this, [this] {
            // Asked again when the timer fires, because the width may have crossed back: from 1010
            // to 990 and on to 1005 needs no rebuild. Several resizes can also queue several
            // timers, and the first rebuild settles the matter for the rest.
            if ((width() >= 1000) != m_wide)
                rebuild();
        });
}

// An empty list counts as loaded. Only the unset optional means that the answer is still awaited
// or the load failed.
bool BankMatchScreen::suggestionsLoaded() const
{
    return m_suggestions->has_value();
}

// Comes from the line as last received. Parts put together in the composer but not yet sent do not
// lower it.
Money BankMatchScreen::rest() const
{
    return m_line->unmatched();
}

// Dropping the old suggestions first makes the panel show its loading box. The line and the
// categories stay in place until the answer comes, so the rest of the page can be used meanwhile.
QCoro::Task<> BankMatchScreen::load()
{
    m_suggestions->reset();
    m_loadError = nullptr;
    rebuild();
    // An older load that ends after a newer one started changes nothing.
    return m_loads.run([api = m_services.api, id = m_line->id, direction = m_line->direction] {
                           return fetchMatchPage(api, id, direction);
                       },
                       [this](MatchPage page) {
                           *m_suggestions = std::move(page.suggestions);
                           // Only active categories are kept, which limits both the category field
                           // and the search for the fee category in postInput().
                           m_categories->clear();
                           for (Category &c : page.categories)
                               if (c.isActive)
                                   m_categories->push_back(std::move(c));
                           *m_line = std::move(page.line);
                           // The input survives this rebuild because the fields write into members
                           // as they change and are filled from them again.
                           rebuild();
                       },
                       [this](const std::exception_ptr &failure) {
                           // The line, the categories and the input stay as they were; just the
                           // suggestion panel turns into the error with its retry button.
                           m_loadError = failure;
                           rebuild();
                       });
}

// Adds a booked entry to the composition. The amount passed in is only the basis for a proposal,
// which the user can overwrite in the part's field.
void BankMatchScreen::addPart(qint64 paymentId, const QString &label, Direction direction,
                              const Money &amount)
{
    // The proposal takes into account the parts already there and the rest of the line. No
    // proposal means that the entry is not added and the page stays as it is.
    const std::optional<Money> proposed =
        proposedPartAmount(m_parts, rest(), m_line->direction, paymentId, direction, amount);
    if (!proposed)
        return;
    // Held as text, because that is what the field edits and what rebuild() puts back into it.
    m_parts.push_back({paymentId, label, direction, MoneyInputFormatter::textOf(*proposed)});
    rebuild();
}

// Decides which panels and buttons the page draws. With a session its capabilities answer; without
// one the page is drawn in full.
bool BankMatchScreen::postsLines() const
{
    return !m_services.session || m_services.session->caps().canPostMoney();
}

bool BankMatchScreen::isBusy() const
{
    return m_write->isBusy();
}

// Carries out all four kinds of write. It builds a payload text and a matching call, sends them,
// then handles one of three ends: skipped, not done (refused or queued for approval), or done. The
// settle arguments matter to Write::Settle alone; the other kinds pass null and zero amounts.
QCoro::Task<> BankMatchScreen::runWrite(Write write, std::shared_ptr<MatchSuggestion> settleWith,
                                        Money settleGross, Money settleFee)
{
    // One write at a time; a second request during the first is dropped without a message.
    if (isBusy())
        co_return;
    QPointer self(this);
    // From here to the send, what the call needs is copied into locals. The calls capture those
    // copies and not the page, so they do not reach into a page that has since closed or changed.
    const BankLine line = *m_line;
    const Direction dir = line.direction;
    const std::vector<MatchPart> parts = composedMatchParts(m_parts, dir);
    const LinePostInput input = postInput();
    const LinePostSums s = sums();
    const std::optional<BankLineMatch> reclass = *m_reclass;
    const QString reason = m_commentText;
    OrvApi *api = m_services.api;
    const qint64 lineId = line.id;
    // The version goes into the payload, so the same input on a newer state of the line is a
    // different write. A missing version is written as -1.
    const std::optional<qint64> version = line.version;
    // The payload names the line, the kind of write and what it carries: after a lost answer only
    // the same write goes again, under the same key.
    QString payload = QString::number(lineId) + u'|' + QString::number(version.value_or(-1)) + u'|';
    // One of these two is set, by the type of the answer: an undo returns UnmatchResult, the other
    // writes return the line. Which one is set chooses the branch after the switch.
    std::function<QCoro::Task<BankLine>(WriteKey)> lineCall;
    std::function<QCoro::Task<UnmatchResult>(WriteKey)> unmatchCall;
    switch (write) {
    case Write::Match: {
        Json body = Json::array();
        for (const MatchPart &p : parts)
            body.push_back(p.toJson());
        payload += QStringLiteral("match") + QString::fromStdString(body.dump());
        lineCall = [api, lineId, parts, version](WriteKey key) { return api->matchBankLine(lineId, parts, std::move(key), version); };
        break;
    }
    case Write::Post: {
        // Built once and used for both the payload and the call, so the text that identifies the
        // write and the data that is sent cannot differ.
        const BankPostDraft draft = linePostDraft(input, s);
        if (reclass) {
            const qint64 pid = reclass->paymentId;
            // The prefix and the payment id keep this apart from a plain posting with the same
            // draft, and from a reclassification of another link.
            payload += QStringLiteral("reclass") + QString::number(pid) + QString::fromStdString(draft.toJson().dump());
            lineCall = [api, lineId, pid, draft](WriteKey key) { return api->reclassifyBankLine(lineId, pid, draft, std::move(key)); };
        } else {
            payload += QStringLiteral("post") + QString::fromStdString(draft.toJson().dump());
            lineCall = [api, lineId, draft](WriteKey key) { return api->postBankLine(lineId, draft, std::move(key)); };
        }
        break;
    }
    case Write::Settle: {
        // Zero stands for a settlement that names no transit entry.
        const qint64 transit = settleWith ? settleWith->id : 0;
        // The bars keep neighbouring numbers apart: without them 1 and 23 would read the same as
        // 12 and 3.
        payload += QStringLiteral("settle") + settleFee.toDecimalString() + u'|' + settleGross.toDecimalString() + u'|' +
                   QString::number(transit);
        lineCall = [api, lineId, settleFee, settleGross, transit](WriteKey key) {
            return api->settleBankLine(lineId, settleFee, settleGross, std::move(key), transit);
        };
        break;
    }
    case Write::Unmatch:
        // The reason is part of the payload, so an undo with another reason counts as another
        // write.
        payload += QStringLiteral("unmatch") + reason;
        unmatchCall = [api, lineId, reason, version](WriteKey key) {
            return api->unmatchBankLine(lineId, std::move(key), reason, version);
        };
        break;
    }
    std::optional<BankLine> updated;
    std::optional<UnmatchResult> unmatched;
    WriteReport end;
    if (unmatchCall) {
        // The write is started before the rebuild because rebuild() reads isBusy() to disable the
        // buttons. The answer is awaited only after the page has been redrawn.
        auto sending = m_write->send(payload, std::move(unmatchCall));
        // Messages of the previous write go now, so they do not stand beside a write that is still
        // running.
        m_error.reset();
        m_notice.reset();
        m_reversals.clear();
        rebuild();
        WriteAnswer<UnmatchResult> answer = co_await std::move(sending);
        // The value is moved out first; the next statement hands the remaining answer to the
        // report shared by both branches.
        unmatched = std::move(answer.value);
        end = std::move(answer);
    } else {
        // The same order as in the undo branch, for the writes that answer with the line.
        auto sending = m_write->send(payload, std::move(lineCall));
        m_error.reset();
        m_notice.reset();
        m_reversals.clear();
        rebuild();
        WriteAnswer<BankLine> answer = co_await std::move(sending);
        updated = std::move(answer.value);
        end = std::move(answer);
    }
    // The page is tested before any member is touched, since it may have been destroyed during the
    // wait. A skipped write has no outcome to show.
    if (!self || end.end == WriteEnd::Skipped)
        co_return;
    if (end.end != WriteEnd::Done) {
        // Counts a write that was refused or queued as well as one that was done; only skipped
        // ones are left out.
        ++m_finishedWrites;
        if (end.end == WriteEnd::Approval) {
            // A write queued for approval already counts as a change for whoever opened the page.
            m_changed = true;
            // The input of a queued post or match stays on the page. This snapshot lets
            // keptInput() recognise it as already taken until something in it is changed.
            if (write == Write::Post || write == Write::Match)
                m_queuedInput = keptMap();
            end.showApproval(this);
        } else {
            m_error = end.text();
        }
        // Neither the input nor the line is touched on this path, so the user can correct and try
        // again.
        rebuild();
        co_return;
    }
    m_changed = true;
    ++m_finishedWrites;
    if (write == Write::Unmatch) {
        // The entries to reverse by their numbers, read from the line's links before and after the undo.
        const auto numberOf = [this, &unmatched](qint64 id) {
            // Searches the page's line as it was before the undo, then the returned line if there
            // is one. That is why m_line may only be replaced after the numbers have been
            // collected.
            for (const BankLine *line : {m_line.get(), unmatched->line ? &*unmatched->line : nullptr})
                if (line)
                    for (const BankLineMatch &m : line->matches)
                        if (m.paymentId == id && !m.paymentNumber.isEmpty())
                            return m.paymentNumber;
            // An entry found in neither line, or found without a number, is named by its id, such
            // as "#57".
            return QStringLiteral("#") + QString::number(id);
        };
        m_reversals.clear();
        for (qint64 r : unmatched->reversalNeeded)
            m_reversals.emplace_back(r, numberOf(r));
        // The answer may come without a line. The old one is then shown until load() brings the
        // current one.
        if (unmatched->line)
            *m_line = *unmatched->line;
        QStringList numbers;
        for (const auto &[id, number] : m_reversals)
            numbers << number;
        // With no entry to reverse this is a plain success. Otherwise the numbers are listed, and
        // rebuild() turns the notice into a warning with a button for each entry.
        m_notice = numbers.isEmpty() ? orv::tr("line.unmatched.done")
                                     : orv::tr("line.unmatched.reversal",
                                               {{QStringLiteral("ids"), numbers.join(QStringLiteral(", "))}});
    } else {
        *m_line = *updated;
        // Read after the line was replaced, so the notice tells what is still open after this
        // write.
        const QString restText = Fmt::som(m_line->unmatched());
        if (write == Write::Match) {
            // Only the parts were sent. A posting being filled in beside them is kept.
            m_parts.clear();
            m_notice = orv::tr("line.matched.done", {{QStringLiteral("rest"), restText}});
        } else if (write == Write::Post) {
            m_notice = reclass ? orv::tr("line.reclass.done")
                               : orv::tr("line.posted.done", {{QStringLiteral("rest"), restText}});
            // An empty type closes the form. Clearing the amount matters for the next posting:
            // chooseType() proposes the new rest only when the amount is empty.
            m_postType.clear();
            m_reclass->reset();
            m_allocations->clear();
            m_purchaseOrderId.reset();
            m_amountText.clear();
            m_feeText.clear();
            m_commentText.clear();
        } else {
            // Settling takes its amounts from its own dialog, so there is no input on the page to
            // clear.
            m_notice = orv::tr("line.posted.done", {{QStringLiteral("rest"), restText}});
        }
    }
    // Shows the outcome at once. The load that follows brings suggestions that fit the new rest,
    // and it leaves the notice standing.
    rebuild();
    co_await load();
}

// Shows what would be booked and sends it only after a yes.
QCoro::Task<> BankMatchScreen::askPost()
{
    if (m_postType.isEmpty() || isBusy())
        co_return;
    QPointer self(this);
    // These sums are for the preview. runWrite() reads the input and the sums again when it sends.
    const LinePostSums s = sums();
    const bool reclass = m_reclass->has_value();
    QString text;
    if (reclass) {
        // A reclassification keeps the amount of its link, so the preview names that one amount
        // and no fee, net or date.
        text = orv::tr("line.reclass.preview", {{QStringLiteral("number"), (*m_reclass)->paymentNumber},
                                                {QStringLiteral("type"), lineOpLabel(m_postType)},
                                                {QStringLiteral("amount"), Fmt::som(s.gross)}});
    } else {
        text =
            orv::tr("line.post.preview",
                    {{QStringLiteral("type"), lineOpLabel(m_postType)},
                     {QStringLiteral("gross"), Fmt::som(s.gross)},
                     {QStringLiteral("fee"), s.fee.isZero() ? orv::tr("line.post.noFee") : Fmt::som(s.fee)},
                     {QStringLiteral("net"), Fmt::som(s.net)},
                     {QStringLiteral("date"), m_line->date.toString(QStringLiteral("dd.MM.yyyy"))},
                     {QStringLiteral("account"), m_line->account.name}});
    }
    // The test of self comes with the answer, because the page may have closed while the question
    // stood open.
    const bool ok = co_await confirmDialog(
        this, orv::tr(reclass ? "line.reclass.confirm" : "line.post.confirm"), text, orv::tr("btn.post"));
    if (ok && self)
        co_await runWrite(Write::Post, nullptr, Money(), Money());
}

// The suggestion is taken by value, because a load can replace the list it came from while the
// dialog is open.
QCoro::Task<> BankMatchScreen::askSettle(MatchSuggestion suggestion)
{
    QPointer self(this);
    // A proposal only: the suggestion's own amount, or the whole rest of the line when it names
    // none.
    const Money grossStart = suggestion.amount.value_or(rest());
    auto dialog = std::make_unique<BankLineDialog>(this, orv::tr("line.settle.title"));
    dialog->setObjectName(QStringLiteral("settle-dialog"));
    dialog->setFixedWidth(460);
    dialog->content()->addWidget(
        matchText(orv::tr("line.settle.text", {{QStringLiteral("from"), suggestion.label},
                                               {QStringLiteral("to"), m_line->account.name}})));
    auto *gross = new MoneyField;
    gross->setObjectName(QStringLiteral("settle-gross"));
    gross->setText(MoneyInputFormatter::textOf(grossStart));
    auto *fee = new MoneyField;
    fee->setObjectName(QStringLiteral("settle-fee"));
    dialog->content()->addWidget(new FieldBox(orv::tr("line.post.gross"), gross, true));
    dialog->content()->addWidget(new FieldBox(orv::tr("line.post.fee"), fee));
    // A plain pointer for the button handlers. The unique_ptr in this frame keeps the dialog alive
    // until the result has been read.
    OrvDialog *d = dialog.get();
    dialog->addAction(Btn::secondary(
        orv::tr("btn.cancel"), {.key = QStringLiteral("settle-cancel"), .onPressed = [d] { d->done(0); }}));
    dialog->addAction(Btn::primary(orv::tr("line.settle.go"),
                                   {.key = QStringLiteral("settle-go"), .onPressed = [d] { d->done(1); }}));
    dialog->open();
    // The go button ends the dialog with 1 and cancel with 0. QDialog's own reject, as on Escape,
    // gives 0 as well.
    const int result = co_await qCoro(d, &QDialog::finished);
    if (!self || result != 1)
        co_return;
    // The dialog is closed but not yet destroyed, so its fields can still be read. Without a
    // readable gross nothing is sent.
    const std::optional<Money> g = MoneyInputFormatter::parse(gross->text());
    if (!g)
        co_return;
    // A fee left empty counts as zero.
    const Money f = MoneyInputFormatter::parse(fee->text()).value_or(Money());
    auto with = std::make_shared<MatchSuggestion>(suggestion);
    co_await runWrite(Write::Settle, with, *g, f);
}

// Asks for a reason and undoes the line's links. No reason returned means the user stepped back.
QCoro::Task<> BankMatchScreen::askUnmatch()
{
    if (isBusy())
        co_return;
    QPointer self(this);
    const std::optional<QString> reason = co_await reasonDialog(
        this, orv::tr("line.unmatch.title"), orv::tr("line.unmatch.text"), orv::tr("line.unmatch"));
    if (!reason || !self)
        co_return;
    // runWrite() takes the reason from m_commentText, so that member is lent to the undo and the
    // posting's comment is set aside here.
    const QString keep = m_commentText;
    m_commentText = *reason;
    co_await runWrite(Write::Unmatch, nullptr, Money(), Money());
    // Put back only if the member still holds the reason. Something typed during the write is
    // newer than the set-aside comment and stays.
    if (self && m_commentText == *reason)
        m_commentText = keep;
}

// Searches booked entries of the line's account near its date and adds the chosen one as a part.
// The searches run as separate coroutines that may outlast this one, so what they share with it
// sits in shared pointers.
QCoro::Task<> BankMatchScreen::pickPayment()
{
    QPointer self(this);
    // A copy, so that each search in this dialog uses the same date, account and direction even if
    // a load replaces m_line meanwhile.
    const BankLine line = *m_line;
    OrvApi *api = m_services.api;
    auto dialog = std::make_unique<BankLineDialog>(this, orv::tr("line.pick.title"));
    dialog->setObjectName(QStringLiteral("payment-picker"));
    dialog->setMinimumSize(640, 420);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("pick-search"));
    search->setPlaceholderText(orv::tr("line.pick.search"));
    auto *opposite = Btn::secondary(orv::tr("line.pick.opposite"), {.key = QStringLiteral("pick-opposite")});
    opposite->setCheckable(true);
    auto *results = new QWidget;
    auto *rc = lay::column(results);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(results);
    auto *searchRow = new QWidget;
    auto *sl = lay::row(searchRow);
    sl->addWidget(search, 1);
    sl->addWidget(opposite);
    dialog->content()->addWidget(searchRow);
    dialog->content()->addWidget(scroll, 1);
    OrvDialog *d = dialog.get();
    dialog->addAction(Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [d] { d->done(0); }}));
    // Filled by the row that is pressed and read here after the dialog has closed.
    auto chosen = std::make_shared<std::optional<MoneyRecord>>();
    auto generation = std::make_shared<int>(0);
    // Each search replaces the shown answer; an older answer arriving later is dropped.
    std::function<void()> runSearch = [=]() {
        // Each search takes the next number. If search 1 answers after search 2 has begun, its 1
        // no longer equals the current 2 and its answer is dropped.
        const int g = ++*generation;
        lay::clear(rc, {.now = true});
        rc->addWidget(new LoadingBox);
        ListQuery q;
        q.page = 1;
        // One page of 25 is fetched; entries beyond it are reached by a narrower search text.
        q.perPage = 25;
        q.search = search->text();
        // Ten days to either side, so a line dated the 15th looks from the 5th to the 25th. A bank
        // often books a payment on another day than the one on which it was entered.
        q.from = line.date.date().addDays(-10);
        q.to = line.date.date().addDays(10);
        const bool flip = opposite->isChecked();
        // The button turns the direction round: an incoming line looks for incoming entries, or
        // for outgoing ones when it is checked, and an outgoing line the other way about.
        const bool in = (line.direction == Direction::Inflow) != flip;
        q.filters.insert(QStringLiteral("account"), line.account.key());
        q.filters.insert(QStringLiteral("direction"), in ? QStringLiteral("in") : QStringLiteral("out"));
        QPointer<QWidget> box(results);
        // The coroutine gets everything as parameters and captures nothing. Parameters are copied
        // into the coroutine's frame, while captures would vanish with the temporary lambda at the
        // first suspension.
        spawn(
            [](QPointer<QWidget> box, QVBoxLayout *rc, OrvApi *api, ListQuery q, int g,
               std::shared_ptr<int> gen, std::shared_ptr<std::optional<MoneyRecord>> chosen,
               QPointer<OrvDialog> d) -> QCoro::Task<> {
                std::optional<Paged<MoneyRecord>> page;
                std::exception_ptr failure;
                try {
                    page = co_await api->money(q);
                } catch (...) {
                    failure = std::current_exception();
                }
                // The box is tested first, because the layout in rc goes with it. This comes
                // before the failure is shown, so an outdated search cannot put its error over a
                // newer result.
                if (!box || g != *gen)
                    co_return;
                lay::clear(rc, {.now = true});
                if (failure) {
                    rc->addWidget(
                        matchText(errorDisplayText(failure), Tx::body().withColor(toneText(Tone::Danger))));
                    co_return;
                }
                int shown = 0;
                for (const MoneyRecord &r : page->rows) {
                    // Entries that are not posted are passed over after the page was fetched, so
                    // fewer than 25 rows may appear.
                    if (r.status != MoneyStatus::Posted)
                        continue;
                    ++shown;
                    const QString name =
                        r.counterparty && !r.counterparty->name.isEmpty() ? r.counterparty->name : opLabel(r);
                    QString second = Fmt::date(r.date) + QStringLiteral(" · ") + opLabel(r);
                    if (!r.comment.isEmpty())
                        second += QStringLiteral(" · ") + readableText(r.comment);
                    auto *row = Btn::ghost(
                        r.number + QStringLiteral(" · ") + name + QStringLiteral("  —  ") +
                            Fmt::som(r.amount) + QStringLiteral("  ·  ") + second,
                        {.key = QStringLiteral("pick-") + QString::number(r.id), .onPressed = [chosen, r, d] {
                             *chosen = r;
                             // The record has been stored by now, which matters because done(1)
                             // ends the wait in pickPayment(), and that reads it next.
                             if (d)
                                 d->done(1);
                         }});
                    rc->addWidget(row);
                }
                // Counts the rows shown and not those received, so a page holding only unposted
                // entries also says that nothing was found.
                if (shown == 0)
                    rc->addWidget(matchText(orv::tr("line.pick.empty"), Tx::bodyMuted()));
                rc->addStretch(1);
            }(box, rc, api, q, g, generation, chosen, QPointer<OrvDialog>(d)),
            "payment search");
    };
    QObject::connect(search, &QLineEdit::returnPressed, d, [runSearch] { runSearch(); });
    // The state is turned before the search, because runSearch() reads it to choose the direction.
    opposite->setOnPressed([opposite, runSearch] {
        opposite->setChecked(!opposite->isChecked());
        runSearch();
    });
    // The first search runs with an empty text, so entries near the line's date are listed before
    // anything is typed.
    runSearch();
    dialog->open();
    const int result = co_await qCoro(d, &QDialog::finished);
    // A result of 1 alone is not enough; a record must have been stored as well.
    if (!self || result != 1 || !chosen->has_value())
        co_return;
    const MoneyRecord &r = **chosen;
    const QString name =
        r.counterparty && !r.counterparty->name.isEmpty() ? r.counterparty->name : opLabel(r);
    // The entry's own direction is passed on, because it may be opposite to the line's.
    addPart(r.id, r.number + QStringLiteral(" · ") + name, r.direction, r.amount);
}

// Leads a suggestion to its next step: a booked payment becomes a part, a settlement opens its
// dialog, and the others fill in the posting form. Nothing is sent here; each of these still needs
// the user's go.
void BankMatchScreen::useSuggestion(const MatchSuggestion &s)
{
    const Money amount = s.amount.value_or(rest());
    if (s.isPayment()) {
        addPart(s.id, s.label, m_line->direction, amount);
        return;
    }
    if (s.isSettle()) {
        spawn(askSettle(s), "settle");
        return;
    }
    // What an earlier choice left behind is dropped, or it would go out with the new posting.
    m_reclass->reset();
    m_allocations->clear();
    m_purchaseOrderId.reset();
    const bool in = m_line->direction == Direction::Inflow;
    auto counterparty = [](CounterpartyType type, qint64 id, const QString &name) {
        Counterparty c;
        c.type = type;
        c.id = id;
        c.name = name;
        return c;
    };
    // The label serves as a fallback when the target lacks a field. "A-17 · buyer" gives "A-17" as
    // the first piece and "buyer" as the last; without the separator both are the whole label.
    const QString beforeDot = s.label.section(QStringLiteral(" · "), 0, 0);
    const QString afterDot = s.label.section(QStringLiteral(" · "), -1);
    if (s.type == u"order") {
        m_postType = QStringLiteral("customer_in");
        Allocation a;
        a.orderId = s.id;
        // The target's own number is preferred over the piece cut from the label.
        const QString number = jr::s(jr::at(s.target, "number"));
        a.orderNumber = number.isEmpty() ? beforeDot : number;
        a.amount = amount;
        m_allocations->push_back(a);
        if (const auto cid = suggestionTargetInt(s.target, "customer_id")) {
            const QString name = jr::s(jr::at(s.target, "customer_name"));
            *m_counterparty =
                counterparty(CounterpartyType::Customer, *cid, name.isEmpty() ? afterDot : name);
        }
    } else if (s.type == u"customer") {
        m_postType = QStringLiteral("customer_in");
        *m_counterparty = counterparty(CounterpartyType::Customer, s.id, s.label);
    } else if (s.type == u"supplier") {
        // Money coming in from a supplier is a refund; money going out is a payment to them.
        m_postType = in ? QStringLiteral("supplier_refund_in") : QStringLiteral("supplier_out");
        *m_counterparty = counterparty(CounterpartyType::Supplier, s.id, s.label);
    } else if (s.type == u"purchase_order") {
        m_postType = QStringLiteral("supplier_out");
        m_purchaseOrderId = s.id;
        if (const auto sid = suggestionTargetInt(s.target, "supplier_id"))
            *m_counterparty =
                counterparty(CounterpartyType::Supplier, *sid, jr::s(jr::at(s.target, "supplier_name")));
    } else if (s.type == u"expense_category") {
        // For money going out, the purpose decides between a bank fee and an ordinary expense. It
        // is compared in lower case, so "Komissiya" at the start of a purpose matches too.
        m_postType = in ? QStringLiteral("other_in")
                        : (m_line->purpose.toLower().contains(QStringLiteral("komissiya"))
                               ? QStringLiteral("bank_fee_out")
                               : QStringLiteral("expense_out"));
        m_categoryId = s.id;
    }
    // Set for all the filling kinds, replacing an amount typed before.
    m_amountText = MoneyInputFormatter::textOf(amount);
    rebuild();
}

// The counterparty is dropped because the new type may ask for a supplier where the old one asked
// for a customer. Allocations to orders go only with customer_in.
void BankMatchScreen::chooseType(const QString &type)
{
    m_postType = type;
    m_counterparty->reset();
    if (type != u"customer_in")
        m_allocations->clear();
    // Only an empty amount is filled with the rest; an amount typed earlier survives a change of
    // type.
    if (m_amountText.trimmed().isEmpty())
        m_amountText = MoneyInputFormatter::textOf(rest());
    rebuild();
}

// Begins the reclassification of a link. The type starts empty so that it has to be chosen anew,
// and the amount needs no input because sums() takes it from the link.
void BankMatchScreen::startReclass(const BankLineMatch &link)
{
    *m_reclass = link;
    m_postType.clear();
    m_counterparty->reset();
    m_categoryId.reset();
    m_allocations->clear();
    rebuild();
}

// Gathers the members into the plain input that the draft and the check of the post button work
// from.
LinePostInput BankMatchScreen::postInput() const
{
    LinePostInput in;
    in.type = m_postType;
    in.reclassify = m_reclass->has_value();
    in.lineVersion = m_line->version;
    if (m_counterparty->has_value())
        in.counterpartyId = (*m_counterparty)->id;
    in.categoryId = m_categoryId;
    in.purchaseOrderId = m_purchaseOrderId;
    in.allocations = *m_allocations;
    for (const Category &c : *m_categories) {
        // The bank's own category: by its group, else by a name that says so; a fee is money out, so never
        // an income's category (the line's own direction may be in).
        if (c.direction == Direction::Outflow &&
            (c.group == u"bank" || readableText(c.name).toLower().contains(QStringLiteral("bank")))) {
            // The first match in list order is taken. Without one the field stays unset.
            in.feeCategoryId = c.id;
            break;
        }
    }
    in.comment = m_commentText;
    return in;
}

// The one source of gross, fee and net for the calculation text, the preview and the write. Only a
// reclassification hands over an amount of its own; otherwise that argument is zero.
LinePostSums BankMatchScreen::sums() const
{
    const Money reclassAmount = m_reclass->has_value() ? (*m_reclass)->amount : Money();
    return linePostSums(m_reclass->has_value(), m_amountText, m_feeText, rest(), m_line->direction,
                        reclassAmount);
}

// Updates texts and buttons in place, so it can run at each keystroke without taking the focus
// from the field. Each pointer is tested, because its panel may not be drawn: a fully matched
// line, for one, has no composer.
void BankMatchScreen::refreshSums()
{
    const Money r = rest();
    const Money sum = composedSum(m_parts, m_line->direction);
    if (m_sumLabel) {
        m_sumLabel->setText(orv::tr("line.compose.sum", {{QStringLiteral("line"), Fmt::som(r)},
                                                         {QStringLiteral("sum"), Fmt::som(sum)},
                                                         {QStringLiteral("rest"), Fmt::som(r - sum)}}));
        // Red as soon as the parts exceed the rest; the remainder in the text is then negative.
        m_sumLabel->setTextStyle(sum > r ? Tx::body().withColor(toneText(Tone::Danger)) : Tx::body());
    }
    if (m_matchButton)
        m_matchButton->setEnabled(!isBusy() && composeMatchAllowed(m_parts, r, m_line->direction));
    const LinePostSums s = sums();
    if (m_calcLabel) {
        const bool out = m_line->direction == Direction::Outflow;
        m_calcLabel->setText(orv::tr(out ? "line.post.calc.out" : "line.post.calc",
                                     {{QStringLiteral("gross"), Fmt::som(s.gross)},
                                      {QStringLiteral("fee"), Fmt::som(s.fee)},
                                      {QStringLiteral("net"), Fmt::som(s.net)},
                                      {QStringLiteral("rest"), Fmt::som(r)}}));
        // It is the net that is held against the rest, so a gross above the rest is not marked as
        // long as the net fits.
        m_calcLabel->setTextStyle(s.net > r ? Tx::body().withColor(toneText(Tone::Danger)) : Tx::bodyMuted());
    }
    if (m_postButton)
        m_postButton->setEnabled(!isBusy() && linePostAllowed(postInput(), s, r));
    // Edits of amounts and rebuild() both end here, so the dirty mark follows the input without
    // each handler having to think of it.
    syncMark();
}

// Builds the whole page from the members. Anything that lives only in a widget is lost here, which
// is why the fields write their text into members as it changes.
void BankMatchScreen::rebuild()
{
    if (m_content) {
        // Out of the tree at once (lookups by name must not find the old page), deleted once the
        // handler that asked for the rebuild has returned.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto *col = lay::column(m_content, 14);
    const auto [label, tone] = lineStatus(m_line->status);
    auto *pill = new StatusPill(label, tone, true);
    pill->setObjectName(QStringLiteral("line-status"));
    QStringList sub{m_line->date.toString(QStringLiteral("dd.MM.yyyy")), m_line->account.name};
    if (!m_line->counterparty.isEmpty())
        sub << m_line->counterparty;
    col->addWidget(new PageHeader(orv::tr("line.match"), sub.join(QStringLiteral(" · ")), {}, pill));
    if (m_error) {
        auto *b = new InfoBanner(*m_error, Tone::Danger, Glyph::ErrorCircle);
        b->setObjectName(QStringLiteral("line-error"));
        col->addWidget(b);
    }
    if (m_notice) {
        QWidget *action = nullptr;
        // Entries to reverse exist only after an undo; the next write clears them together with
        // the notice.
        if (!m_reversals.empty()) {
            // Each entry to reverse opens from here, named by its number.
            action = new QWidget;
            auto *opens = new FlowLayout(action, Space::kS, Space::kS);
            Services *svc = &m_services;
            for (const auto &[id, number] : m_reversals) {
                const qint64 entry = id;
                Btn *open = Btn::secondary(
                    number, {.dense = true,
                             .key = QStringLiteral("line-open-payment-") + QString::number(entry),
                             .onPressed = [this, svc, entry] {
                                 spawn(pushPageRaw(this, orv::tr("btn.details"), new MoneyDetailScreen(*svc, entry)),
                                       "open payment");
                             }});
                open->setToolTip(orv::tr("line.openPayment"));
                opens->addWidget(open);
            }
        }
        // The same notice is green when all is done and a warning while entries wait to be
        // reversed.
        auto *b = new InfoBanner(*m_notice, m_reversals.empty() ? Tone::Success : Tone::Warning,
                                 m_reversals.empty() ? Glyph::CheckCircle : Glyph::WarningTriangle, action);
        b->setObjectName(QStringLiteral("line-notice"));
        col->addWidget(b);
    }
    // Reset before asking, so no pointer to the old banner remains. The store's change handler
    // compares against this member to see whether the offer has to change.
    m_keptOffer = nullptr;
    if (keptOffer()) {
        auto *actions = new QWidget;
        auto *row = lay::row(actions, Space::kXs);
        row->addWidget(Btn::ghost(
            orv::tr("set.cat.restore"),
            {.dense = true, .key = QStringLiteral("kept-restore"), .onPressed = [this] { restoreKept(); }}));
        row->addWidget(Btn::ghost(orv::tr("f2g.att.delete"),
                                  {.dense = true, .key = QStringLiteral("kept-delete"), .onPressed = [this] {
                                       // Only the draft is removed. The banner goes when the
                                       // change handler from the constructor finds that there is
                                       // nothing left to offer.
                                       if (m_services.session)
                                           m_services.session->drafts().remove(keptKey());
                                   }}));
        auto *offer = new InfoBanner(orv::tr("kept.banner"), Tone::Info, Glyph::History, actions);
        offer->setObjectName(QStringLiteral("kept-banner"));
        m_keptOffer = offer;
        col->addWidget(offer);
    }

    auto *work = new QWidget;
    auto *wc = lay::column(work, 14);
    const bool open = !rest().isZero();
    // Matching to entries already booked is everyone's who reads the bank; posting a line as a new
    // entry, or reclassifying one, is the poster's.
    const bool posts = postsLines();
    // A reclassification changes an existing link and needs no rest, so its panel stands first and
    // appears even on a fully matched line. The other two panels are added only if something is
    // open.
    if (m_reclass->has_value() && posts) {
        wc->addWidget(postPanel());
        if (open) {
            wc->addWidget(suggestPanel());
            wc->addWidget(composer());
        }
    } else if (open) {
        wc->addWidget(suggestPanel());
        wc->addWidget(composer());
        if (posts)
            wc->addWidget(postPanel());
    } else {
        auto *b = new InfoBanner(orv::tr("line.fully"), Tone::Success, Glyph::CheckCircle);
        b->setObjectName(QStringLiteral("line-done"));
        wc->addWidget(b);
    }
    wc->addStretch(1);

    // Beside each other from 1000 px, else one under the other.
    m_wide = width() >= 1000;
    auto *body = new QWidget;
    // resizeEvent() compares the width with the m_wide stored here, so it must match the layout
    // that is really drawn.
    if (m_wide) {
        auto *row = lay::row(body, 18);
        row->addWidget(linePanel(), 38);
        row->addWidget(work, 62);
    } else {
        auto *c2 = lay::column(body, 14);
        c2->addWidget(linePanel());
        c2->addWidget(work);
    }
    col->addWidget(body);
    col->addStretch(1);
    m_column->addWidget(m_content);
    // The panels create their sum labels empty and leave the enabled state of the match and post
    // buttons open. This fills them in, so it has to come after the panels.
    refreshSums();
    // Sent last, when the new widgets are in place and can be found by name.
    Q_EMIT rebuilt();
}

// The line as the bank reported it, followed by its links. Removed links stay listed with their
// reason, so the history can be read here.
QWidget *BankMatchScreen::linePanel()
{
    const BankLine &l = *m_line;
    QFrame *p = matchPanel(QStringLiteral("line-panel"));
    auto *col = static_cast<QVBoxLayout *>(p->layout());
    col->addWidget(matchRow({matchText(orv::tr("line.observed"), Tx::panelTitle()),
                             new StatusPill(orv::tr("line.source"), Tone::Violet)},
                            false));
    // The sign and colour follow the direction; the amount is formatted as it is.
    const bool in = l.direction == Direction::Inflow;
    auto *amount = matchText(
        (in ? QStringLiteral("+") : QStringLiteral("−")) + Fmt::amount(l.amount) + u' ' + Fmt::currency(),
        Tx::largeKeyFigure().withColor(in ? toneText(Tone::Success) : toneText(Tone::Neutral)),
        QStringLiteral("line-amount"));
    col->addWidget(amount);
    auto tile = [](const QString &label, const Money &m, Tone tone, const QString &key) {
        auto *w = new QFrame;
        w->setObjectName(key);
        w->setFrameShape(QFrame::StyledPanel);
        auto *c = new QVBoxLayout(w);
        c->addWidget(new PlainLabel(label, Tx::caption()));
        c->addWidget(new PlainLabel(Fmt::som(m), Tx::moneyStrong().withColor(toneText(tone))));
        return w;
    };
    const Money r = rest();
    col->addWidget(matchRow(
        {tile(orv::tr("line.matchedAmt"), l.matchedAmount, Tone::Success, QStringLiteral("line-matched")),
         tile(orv::tr("line.col.unmatched"), r, r.isZero() ? Tone::Neutral : Tone::Warning,
              QStringLiteral("line-unmatched"))},
        false));
    // The fixed label width lines the values up in one column. An empty value is shown as a dash
    // and not left out.
    auto field = [col](const QString &label, const QString &value) {
        auto *k = new PlainLabel(label, Tx::bodyMuted());
        k->setFixedWidth(140);
        auto *row = new QWidget;
        auto *rl = lay::row(row);
        rl->addWidget(k, 0, Qt::AlignTop);
        rl->addWidget(matchText(matchDashIfEmpty(value)), 1);
        col->addWidget(row);
    };
    QString date = l.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (l.valueDate)
        date += QStringLiteral(" (") + orv::tr("line.f.valueDate") + QStringLiteral(": ") +
                l.valueDate->toString(QStringLiteral("dd.MM.yyyy")) + u')';
    field(orv::tr("line.f.date"), date);
    field(orv::tr("line.f.doc"), l.docNumber);
    // Unlike the other fields, the reference gets no row at all when it is missing.
    if (l.externalId && !l.externalId->isEmpty())
        field(orv::tr("line.f.ref"), *l.externalId);
    field(orv::tr("line.col.counterparty"), l.counterparty);
    field(orv::tr("line.f.inn"), l.inn);
    field(orv::tr("line.f.cpAccount"), l.counterpartyAccount);
    field(orv::tr("line.f.purpose"), l.purpose);
    field(orv::tr("line.f.source"),
          l.importId ? orv::tr("line.f.import", {{QStringLiteral("id"), *l.importId},
                                                 {QStringLiteral("row"),
                                                  l.rowNo ? QString::number(*l.rowNo) : QStringLiteral("—")}})
                     : QStringLiteral("—"));
    // Becomes true with the first link that still stands, and then brings up the undo button
    // below.
    bool anyActive = false;
    if (!l.matches.empty()) {
        col->addWidget(matchText(orv::tr("line.links"), Tx::bodyStrong()));
        for (const BankLineMatch &m : l.matches) {
            const bool removed = m.unmatchedAt.has_value();
            anyActive = anyActive || !removed;
            // A link without an entry number is named by its payment id, as in "#57".
            QString first = m.paymentNumber.isEmpty() ? QStringLiteral("#") + QString::number(m.paymentId)
                                                      : m.paymentNumber;
            if (!m.operationLabel.isEmpty())
                first += QStringLiteral(" · ") + readableText(m.operationLabel);
            QString second;
            if (removed) {
                second = orv::tr("line.link.removed");
                if (m.unmatchReason && !m.unmatchReason->isEmpty())
                    second += QStringLiteral(": ") + readableText(*m.unmatchReason);
            } else {
                second = orv::tr(m.kind == u"posted" ? "line.link.posted" : "line.link.linked");
                if (!m.createdBy.isEmpty())
                    second += QStringLiteral(" · ") + m.createdBy;
                if (m.createdAt)
                    second += QStringLiteral(" · ") + Fmt::dateTime(*m.createdAt);
            }
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("line-match-") + QString::number(m.paymentId));
            auto *rl = lay::row(row);
            Services *svc = &m_services;
            const qint64 pid = m.paymentId;
            auto *open = Btn::ghost(
                (removed ? QStringLiteral("✕ ") : QStringLiteral("→ ")) + first,
                {.dense = true, .onPressed = [this, svc, pid] {
                     spawn(pushPageRaw(this, orv::tr("btn.details"), new MoneyDetailScreen(*svc, pid)),
                           "open payment");
                 }});
            auto *texts = new QWidget;
            auto *tc = lay::column(texts);
            tc->addWidget(open);
            tc->addWidget(matchText(second, Tx::caption()));
            rl->addWidget(texts, 1);
            // Reclassifying is offered for a link that still stands, whose operation type begins
            // with "suspense", and only to those who may post.
            if (!removed && m.operationType.startsWith(QStringLiteral("suspense")) && postsLines()) {
                // The handler keeps its own copy, because m refers into m_line, which a load
                // replaces while the button may still exist.
                const BankLineMatch link = m;
                auto *reclass =
                    Btn::ghost(orv::tr("line.reclass"),
                               {.key = QStringLiteral("line-reclass-") + QString::number(m.paymentId),
                                .onPressed = [this, link] { startReclass(link); }});
                reclass->setEnabled(!isBusy());
                rl->addWidget(reclass);
            }
            rl->addWidget(new PlainLabel(Fmt::som(m.amount), removed ? Tx::cellMuted() : Tx::money()));
            col->addWidget(row);
        }
    }
    // One button for the whole line and not one for each link: the undo names the line and a
    // reason, but no single link.
    if (anyActive) {
        auto *un = Btn::secondary(
            orv::tr("line.unmatch"),
            {.key = QStringLiteral("line-unmatch"), .onPressed = [this] { spawn(askUnmatch(), "unmatch"); }});
        un->setEnabled(!isBusy());
        col->addWidget(matchRow({un}, false));
    }
    col->addStretch(1);
    return p;
}

// Shows one of four states: error, loading, empty or the list. The error must be tested before the
// loading state, since a failed load leaves the suggestions unset as well.
QWidget *BankMatchScreen::suggestPanel()
{
    QFrame *p = matchPanel(QStringLiteral("line-suggestions"));
    auto *col = static_cast<QVBoxLayout *>(p->layout());
    col->addWidget(matchText(orv::tr("line.suggest.title"), Tx::panelTitle()));
    col->addWidget(matchText(orv::tr("line.suggest.sub"), Tx::bodyMuted()));
    if (m_loadError) {
        auto *retry = Btn::secondary(orv::tr("btn.retry"),
                                     {.key = QStringLiteral("suggest-retry"),
                                      .onPressed = [this] { spawn(load(), "bank line reload"); }});
        col->addWidget(
            new InfoBanner(errorDisplayText(m_loadError), Tone::Danger, Glyph::ErrorCircle, retry));
        return p;
    }
    if (!m_suggestions->has_value()) {
        col->addWidget(new LoadingBox);
        return p;
    }
    if ((*m_suggestions)->empty()) {
        col->addWidget(matchText(orv::tr("line.suggest.none"), Tx::bodyMuted()));
        return p;
    }
    // Settling has a capability of its own. Without a session it is off, although postsLines()
    // then says yes.
    const bool transit = m_services.session &&
                         m_services.session->caps().flag(QStringLiteral("bank"), QStringLiteral("transit"));
    for (const MatchSuggestion &s : **m_suggestions) {
        // The type belongs in the name because ids of different kinds may be equal, as in order-7
        // and customer-7.
        const QString id = s.type + u'-' + QString::number(s.id);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("suggest-") + id);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, Space::kXs, 0, Space::kXs);
        const int pct = suggestionPercent(s.score);
        // From 80 percent on the badge is green, below that neutral.
        auto *badge = new StatusPill(QString::number(pct) + u'%', pct >= 80 ? Tone::Success : Tone::Neutral,
                                     false, true);
        badge->setObjectName(QStringLiteral("suggest-score-") + id);
        badge->setFixedWidth(44);
        rl->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QWidget;
        auto *tc = lay::column(texts);
        QString title = suggestionKindLabel(s) + QStringLiteral(" · ") + readableText(s.label);
        const QString contract = jr::s(jr::at(s.target, "contract_number"));
        if (!contract.isEmpty())
            title +=
                QStringLiteral(" · ") + orv::tr("line.suggest.contract", {{QStringLiteral("n"), contract}});
        tc->addWidget(matchText(title, Tx::bodyStrong()));
        for (int i = 0; i < s.why.size(); ++i)
            tc->addWidget(matchText(QStringLiteral("• ") + readableText(s.why.at(i)), Tx::caption(),
                                    QStringLiteral("suggest-why-") + id + u'-' + QString::number(i)));
        rl->addWidget(texts, 1);
        if (s.amount)
            rl->addWidget(new PlainLabel(Fmt::som(*s.amount), Tx::money()));
        const bool settle = s.kind == u"settle" || s.type == u"transit";
        const char *labelKey = s.isPayment() ? "line.suggest.add"
                               : settle      ? "line.settle.go"
                                             : "line.suggest.fill";
        // A copy for the button, as the list that s refers into is replaced by the next load.
        const MatchSuggestion copy = s;
        // A suggestion that fills the posting or settles through transit books money.
        if (!s.isPayment() && !postsLines()) {
            // The row stays without its button, so a reader still sees what the line probably is.
            col->addWidget(row);
            continue;
        }
        auto *use = Btn::secondary(orv::tr(labelKey), {.icon = Glyph::Plus,
                                                       .key = QStringLiteral("suggest-use-") + id,
                                                       .onPressed = [this, copy] { useSuggestion(copy); }});
        // A settlement also needs the transit capability. A suggested payment is exempt, because
        // it is merely added as a part.
        use->setEnabled(!isBusy() && (!settle || s.isPayment() || transit));
        rl->addWidget(use, 0, Qt::AlignTop);
        col->addWidget(row);
    }
    return p;
}

// Lists the entries picked so far with an editable amount for each. The sum and the state of the
// match button are left to refreshSums().
QWidget *BankMatchScreen::composer()
{
    QFrame *p = matchPanel(QStringLiteral("line-composer"));
    auto *col = static_cast<QVBoxLayout *>(p->layout());
    auto *pick = Btn::secondary(orv::tr("line.compose.pick"),
                                {.icon = Glyph::Search,
                                 .key = QStringLiteral("line-pick-payment"),
                                 .onPressed = [this] { spawn(pickPayment(), "pick payment"); }});
    pick->setEnabled(!isBusy());
    auto *head = new QWidget;
    auto *hc = lay::column(head);
    hc->addWidget(matchText(orv::tr("line.compose.title"), Tx::panelTitle()));
    hc->addWidget(matchText(orv::tr("line.compose.sub"), Tx::bodyMuted()));
    auto *hr = new QWidget;
    auto *hl = lay::row(hr);
    hl->addWidget(head, 1);
    hl->addWidget(pick, 0, Qt::AlignTop);
    col->addWidget(hr);
    if (m_parts.empty())
        col->addWidget(matchText(orv::tr("line.compose.empty"), Tx::bodyMuted()));
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const ComposedPart &part = m_parts[i];
        // The handlers find their part by payment id and not by index, because removing a part
        // shifts the ones after it.
        const qint64 pid = part.paymentId;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("part-") + QString::number(pid));
        auto *rl = lay::row(row);
        auto *texts = new QWidget;
        auto *tc = lay::column(texts);
        tc->addWidget(matchText(part.label, Tx::body()));
        // Tells whether the entry runs with the line or against it, which changes how it counts in
        // the sum.
        tc->addWidget(
            matchText(orv::tr(part.direction == m_line->direction ? "line.part.same" : "line.part.opposite"),
                      Tx::caption()));
        rl->addWidget(texts, 1);
        MoneyFieldArgs args;
        // Writes the text into the member, from which the next rebuild fills the field again, and
        // updates the totals without a rebuild so the cursor stays.
        args.onChanged = [this, pid](const QString &text) {
            for (ComposedPart &p2 : m_parts)
                if (p2.paymentId == pid)
                    p2.amountText = text;
            refreshSums();
        };
        auto *amount = new MoneyField(args);
        amount->setObjectName(QStringLiteral("part-amount-") + QString::number(pid));
        amount->setText(part.amountText);
        amount->setFixedWidth(200);
        rl->addWidget(amount);
        auto *remove =
            Btn::ghost(QStringLiteral("✕"), {.dense = true,
                                             .key = QStringLiteral("part-remove-") + QString::number(pid),
                                             .onPressed =
                                                 [this, pid] {
                                                     std::erase_if(m_parts, [pid](const ComposedPart &x) {
                                                         return x.paymentId == pid;
                                                     });
                                                     // Here a rebuild is needed, as a whole row
                                                     // disappears.
                                                     rebuild();
                                                 },
                                             .tooltip = orv::tr("btn.remove")});
        rl->addWidget(remove);
        col->addWidget(row);
    }
    m_sumLabel = matchText(QString(), Tx::body(), QStringLiteral("line-compose-sum"));
    m_matchButton =
        Btn::primary(orv::tr("line.compose.match"),
                     {.busy = isBusy(), .key = QStringLiteral("line-match"), .onPressed = [this] {
                          // Tests what would really be sent: a composition that yields no parts
                          // starts no write.
                          if (!composedMatchParts(m_parts, m_line->direction).empty())
                              spawn(runWrite(Write::Match, nullptr, Money(), Money()), "match line");
                      }});
    auto *foot = new QWidget;
    auto *fl = lay::row(foot);
    fl->addWidget(m_sumLabel, 1);
    fl->addWidget(m_matchButton);
    col->addWidget(foot);
    return p;
}

// One panel for posting and for reclassifying. The type chips are there from the start; the
// remaining fields appear once a type is chosen, because they depend on it.
QWidget *BankMatchScreen::postPanel()
{
    const bool reclass = m_reclass->has_value();
    QFrame *p = matchPanel(reclass ? QStringLiteral("line-reclass") : QStringLiteral("line-post"));
    auto *col = static_cast<QVBoxLayout *>(p->layout());
    col->addWidget(matchText(
        reclass ? orv::tr("line.reclass.title", {{QStringLiteral("number"), (*m_reclass)->paymentNumber}})
                : orv::tr("line.post.title"),
        Tx::panelTitle()));
    col->addWidget(matchText(orv::tr(reclass ? "line.reclass.sub" : "line.post.sub"), Tx::bodyMuted()));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    // The choices depend on the direction and on whether a link is being reclassified, the same
    // rule that giveKept() applies to a kept type.
    for (const QString &type : linePostTypes(m_line->direction, reclass)) {
        auto *chip =
            new Btn(lineOpLabel(type), type == m_postType ? BtnKind::Primary : BtnKind::Secondary,
                    {.dense = true, .key = QStringLiteral("post-type-") + type, .onPressed = [this, type] {
                         chooseType(type);
                     }});
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    if (!m_postType.isEmpty()) {
        // No value means that this type has no counterparty, so no field is drawn.
        if (const auto cp = linePostCounterparty(m_postType)) {
            CounterpartyFieldArgs args;
            args.value = *m_counterparty;
            args.onChanged = [this](const std::optional<Counterparty> &c) {
                *m_counterparty = c;
                refreshSums();
            };
            auto *field = new CounterpartyField(*cp, CounterpartyField::searchWith(*m_services.api), args);
            field->setObjectName(QStringLiteral("post-counterparty"));
            col->addWidget(new FieldBox(
                orv::tr(*cp == CounterpartyType::Customer ? "line.post.customer" : "line.post.supplier"),
                field, true));
        }
        // A bank fee may name a category but need not; the field is marked as required only for
        // the types that need one.
        if (linePostNeedsCategory(m_postType) || m_postType == u"bank_fee_out") {
            SelectField<qint64>::Options options;
            for (const Category &c : *m_categories)
                options.emplace_back(c.id, readableText(c.name));
            auto *select = new SelectField<qint64>(m_categoryId, options, [this](const qint64 &id) {
                m_categoryId = id;
                refreshSums();
            });
            select->setObjectName(QStringLiteral("post-category"));
            col->addWidget(new FieldBox(orv::tr("form.category"), select, linePostNeedsCategory(m_postType)));
        }
        if (m_postType == u"suspense")
            col->addWidget(
                new InfoBanner(orv::tr("line.post.suspense.note"), Tone::Warning, Glyph::WarningTriangle));
        // Shown for reading only. Allocations come from a suggested order or from kept input, and
        // another type than customer_in removes them.
        if (!m_allocations->empty()) {
            QStringList list;
            for (const Allocation &a : *m_allocations)
                list << a.orderNumber + QStringLiteral(": ") + Fmt::som(a.amount);
            col->addWidget(matchText(
                orv::tr("line.post.allocs", {{QStringLiteral("list"), list.join(QStringLiteral(", "))}}),
                Tx::body(), QStringLiteral("post-allocs")));
        }
        // A reclassification keeps its link's amount, so it has no amount fields and no
        // calculation.
        if (!reclass) {
            const bool out = m_line->direction == Direction::Outflow;
            MoneyFieldArgs ga;
            ga.onChanged = [this](const QString &t) {
                m_amountText = t;
                refreshSums();
            };
            auto *gross = new MoneyField(ga);
            gross->setObjectName(QStringLiteral("post-gross"));
            gross->setText(m_amountText);
            MoneyFieldArgs fa;
            fa.onChanged = [this](const QString &t) {
                m_feeText = t;
                refreshSums();
            };
            auto *fee = new MoneyField(fa);
            fee->setObjectName(QStringLiteral("post-fee"));
            fee->setText(m_feeText);
            auto *amounts = new QWidget;
            auto *al = lay::row(amounts);
            al->addWidget(new FieldBox(orv::tr(out ? "line.post.amount" : "line.post.gross"), gross, true),
                          1);
            al->addWidget(new FieldBox(orv::tr("line.post.fee"), fee, false, std::nullopt,
                                       orv::tr("line.post.fee.hint")),
                          1);
            col->addWidget(amounts);
            m_calcLabel = matchText(QString(), Tx::bodyMuted(), QStringLiteral("post-calc"));
            col->addWidget(m_calcLabel);
        }
        auto *comment = new QLineEdit(m_commentText);
        comment->setObjectName(QStringLiteral("post-comment"));
        // The bank's purpose is only a hint in the empty field; m_commentText stays empty until
        // something is typed.
        comment->setPlaceholderText(m_line->purpose);
        // Stored without refreshSums(), because the comment enters neither the sums nor the
        // question whether the page holds input.
        connect(comment, &QLineEdit::textChanged, this, [this](const QString &t) { m_commentText = t; });
        col->addWidget(new FieldBox(orv::tr("form.comment"), comment));
        auto *cancel =
            Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("post-cancel"), .onPressed = [this] {
                                                       // Clearing the type and the reclassification closes
                                                       // the form. Typed amounts and the comment stay in
                                                       // their members and return when a type is chosen
                                                       // again.
                                                       m_postType.clear();
                                                       m_reclass->reset();
                                                       rebuild();
                                                   }});
        // Asks through askPost() first. Whether the button can be pressed is decided in
        // refreshSums().
        m_postButton = Btn::primary(
            orv::tr("line.post.go"),
            {.busy = isBusy(), .icon = Glyph::Check, .key = QStringLiteral("post-go"), .onPressed = [this] {
                 spawn(askPost(), "post line");
             }});
        col->addWidget(matchRow({cancel, m_postButton}, true));
    } else if (reclass) {
        // A reclassification without a chosen type has no form yet, so it needs a cancel button of
        // its own to be left.
        col->addWidget(matchRow({Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("post-cancel"),
                                                                        .onPressed =
                                                                            [this] {
                                                                                m_reclass->reset();
                                                                                rebuild();
                                                                            }})},
                                true));
    }
    return p;
}

} // namespace orv
