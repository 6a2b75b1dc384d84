// The money form's drafts: the snapshot kept in the session's draft store, the server draft, the
// "repeat last entry" restore and the question asked before a form with unsaved input is left.
#include "screens/money/money_form.h"

#include "api/labels.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "platform/spawn.h"
#include "screens/money/amount_input.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_dialog.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace orv {

namespace {

// The three-way question before a dirty form is left.
class MoneyLeaveDialog final : public OrvDialog
{
public:
    enum Choice { Stay = 0, Discard = 1, SaveDraft = 2 };

    explicit MoneyLeaveDialog(QWidget *context)
        : OrvDialog(context, orv::tr("form.leave.title"))
    {
        setObjectName(QStringLiteral("leave-dialog"));
        auto *text = new PlainLabel(orv::tr("form.leave.text"), Tx::body());
        text->setWordWrap(true);
        text->setMinimumWidth(420);
        content()->addWidget(text);
        addAction(Btn::secondary(orv::tr("form.leave.stay"), {.key = QStringLiteral("leave-stay"),
                                                         .onPressed = [this] { done(Stay); }}));
        addAction(Btn::secondary(orv::tr("form.leave.discard"), {.key = QStringLiteral("leave-discard"),
                                                            .onPressed = [this] { done(Discard); }}));
        addAction(Btn::primary(orv::tr("form.leave.draft"), {.key = QStringLiteral("leave-draft"),
                                                        .onPressed = [this] { done(SaveDraft); }}));
    }
};

QString jsonText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> jsonInt(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

Json MoneyFormScreen::snapshot() const
{
    Json s = Json::object();
    s["type"] = code(m_type).toStdString();
    if (m_counterparty) {
        s["cp_type"] = code(m_counterparty->type).toStdString();
        s["cp_id"] = m_counterparty->id;
        s["cp_name"] = m_counterparty->name.toStdString();
        s["cp_phone"] = m_counterparty->phone.isEmpty() ? Json() : Json(m_counterparty->phone.toStdString());
    } else {
        s["cp_type"] = nullptr;
        s["cp_id"] = nullptr;
        s["cp_name"] = nullptr;
        s["cp_phone"] = nullptr;
    }
    s["amount"] = m_amount->text().toStdString();
    s["account"] = m_account ? Json(m_account->ref.key().toStdString()) : Json();
    s["method"] = code(m_method).toStdString();
    s["category"] = m_categoryId ? Json(*m_categoryId) : Json();
    s["comment"] = m_comment->toPlainText().toStdString();
    s["doc"] = m_doc->text().toStdString();
    s["cp_free"] = m_free->text().toStdString();
    s["date"] = m_date.isValid() ? Json(m_date.toString(Qt::ISODate).toStdString()) : Json();
    // What the user put against each open order, as typed.
    Json alloc = Json::object();
    for (const OrderAlloc &row : m_rows)
        if (row.field && !row.field->text().isEmpty())
            alloc[std::to_string(row.order.orderId)] = row.field->text().toStdString();
    s["alloc"] = alloc;
    s["keep_advance"] = m_keepAdvance;
    s["po"] = m_poId ? Json(*m_poId) : Json();
    return s;
}

std::optional<KeptForm::Input> MoneyFormScreen::keptInput() const
{
    // A post on its way, or one whose end is unclear, keeps its own key and is settled by it.
    if (!m_dirty || m_leaving || m_posted || m_loading || m_savingDraft || m_write->inputsLocked())
        return std::nullopt;
    // A form that goes on from the saved draft is that draft: kept over it, so one entry is never
    // offered twice (once as the draft, once as the kept input) and booked twice.
    return Input{m_fromSavedDraft ? draftKey() : keptKey(), snapshot()};
}

void MoneyFormScreen::restore(const Json &map)
{
    if (!map.is_object())
        return;
    // A draft kept from before the user's rights changed keeps to the kinds offered now.
    const OperationType kept = parseOperationType(jsonText(map, "type"), m_direction);
    const std::vector<OperationType> offered = kindsFor(m_services, m_direction);
    if (std::find(offered.begin(), offered.end(), kept) != offered.end())
        m_type = kept;
    refitAccounts(std::nullopt);
    if (const std::optional<qint64> id = jsonInt(map, "cp_id")) {
        Counterparty c;
        c.type = parse<CounterpartyType>(jsonText(map, "cp_type"));
        c.id = *id;
        c.name = jsonText(map, "cp_name");
        c.phone = jsonText(map, "cp_phone");
        m_counterparty = c;
    } else {
        m_counterparty.reset();
    }
    m_amount->setText(jsonText(map, "amount"));
    const QString accountKey = jsonText(map, "account");
    for (const Account &a : m_accounts) {
        if (a.ref.key() == accountKey)
            m_account = a;
    }
    m_method = parse<PayMethod>(jsonText(map, "method"));
    syncMethod();
    m_categoryId = jsonInt(map, "category");
    {
        const QSignalBlocker blockComment(m_comment);
        m_comment->setPlainText(jsonText(map, "comment"));
    }
    m_doc->setText(jsonText(map, "doc"));
    m_free->setText(jsonText(map, "cp_free"));
    if (const QDate date = QDate::fromString(jsonText(map, "date"), Qt::ISODate); date.isValid())
        m_date = date;
    if (const auto keep = map.find("keep_advance"); keep != map.end() && keep->is_boolean())
        m_keepAdvance = keep->get<bool>();
    m_poId = jsonInt(map, "po");
    if (const auto alloc = map.find("alloc"); alloc != map.end() && alloc->is_object() && !alloc->empty())
        m_restoredAlloc = *alloc;
    else
        m_restoredAlloc.reset();
    rebuildDate();
    rebuildCounterparty();
    rebuildCategory();
    m_accountPicker->setSelected(m_account ? std::optional<AccountRef>(m_account->ref) : std::nullopt);
    rebuildMethods();
    touch();
    spawn(loadOpenItems(), "money form open items");
}

void MoneyFormScreen::saveDraft()
{
    // While a post runs, or after its answer was lost, the entry may already be on the books: a draft
    // of it would be a trap.
    if (m_write->inputsLocked() || m_savingDraft || m_loading)
        return;
    m_savingDraft = true;
    refresh();
    spawn(runSaveDraft(), "money form draft");
}

QCoro::Task<> MoneyFormScreen::runSaveDraft()
{
    QPointer<MoneyFormScreen> self(this);
    OrvApi &api = *m_services.api;
    const Json snap = snapshot();
    if (m_services.session) {
        DraftStore &drafts = m_services.session->drafts();
        drafts.put(draftKey(), snap);
        drafts.markDirty(draftKey(), false);
    }
    m_dirty = false;
    // Server drafts belong to those who post; the owner's money of a director stays on this computer.
    if (m_services.session && !m_services.session->caps().canPostMoney()) {
        m_savingDraft = false;
        Toast::show(this, orv::tr("a.form.draftLocal"), Tone::Info);
        closePage(this, false);
        co_return;
    }
    Json payload = snap;
    payload["direction"] = code(m_direction).toStdString();
    QStringList parts;
    for (const QString &part : {label(m_type), m_counterparty ? m_counterparty->name : QString()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString title = parts.join(QStringLiteral(" · "));
    const Money amount = amountValue();
    const std::optional<Money> draftAmount =
        amount.isPositive() ? std::optional<Money>(amount) : std::nullopt;
    const std::optional<DraftInfo> current = m_serverDraft;
    refresh();

    // The draft carries the key the entry will be posted under, in its body: it is sent once, and the
    // key stays reserved for the post.
    OrvApi *drafts = &api;
    std::function<QCoro::Task<DraftInfo>(WriteKey)> store;
    if (current)
        store = [drafts, draft = *current, draftAmount, payload, title](WriteKey key) {
            return drafts->updateDraft(draft.id, draftAmount, std::move(key), payload, title, draft.version);
        };
    else
        store = [drafts, draftAmount, payload, title](WriteKey key) {
            return drafts->createDraft(draftAmount, std::move(key), QStringLiteral("money"), payload, title);
        };
    auto sending = m_write->sendCarryingKey(std::move(store));
    // A failure leaves the snapshot in the local store; the toast says so.
    const WriteAnswer<DraftInfo> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Booked) {
        // The draft's entry is on the books and the user did not make the draft a new operation: nothing
        // went to the server, and the form stays as it was.
        m_savingDraft = false;
        refresh();
        answer.report(this);
        co_return;
    }
    const bool stored = answer.end == WriteEnd::Done;
    if (answer.value)
        m_serverDraft = answer.value;
    m_savingDraft = false;
    Toast::show(this, orv::tr(stored ? "form.drafted" : "a.form.draftLocal"), Tone::Info);
    closePage(this, false);
}

bool MoneyFormScreen::mayPop()
{
    if (!m_dirty || m_leaving)
        return true;
    spawn(confirmLeave(), "money form leave");
    return false;
}

QCoro::Task<> MoneyFormScreen::confirmLeave()
{
    if (m_asking)
        co_return;
    QPointer<MoneyFormScreen> self(this);
    m_asking = true;
    auto dialog = std::make_unique<MoneyLeaveDialog>(this);
    dialog->open();
    const int choice = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!self)
        co_return;
    m_asking = false;
    if (choice == MoneyLeaveDialog::SaveDraft) {
        saveDraft();
    } else if (choice == MoneyLeaveDialog::Discard) {
        if (m_services.session)
            m_services.session->drafts().markDirty(draftKey(), false);
        m_dirty = false;
        m_leaving = true;
        refresh();
        closePage(this, false);
    }
}

void MoneyFormScreen::refreshDraftBanner()
{
    if (!m_draftBannerSlot)
        return;
    const bool hasLast = m_services.session &&
                         m_services.session->drafts().peek(QStringLiteral("last.") + code(m_direction)).has_value();
    m_copyLastBtn->setVisible(hasLast);
    // The saved draft and the input the window kept when it closed a form are offered apart: keeping
    // the one never replaces the other.
    showStoredBanner(m_draftBanner, draftKey(), false);
    showStoredBanner(m_keptBanner, keptKey(), true);
}

void MoneyFormScreen::showStoredBanner(QPointer<QWidget> &banner, const QString &key, bool kept)
{
    const std::optional<Json> stored =
        m_services.session ? m_services.session->drafts().peek(key) : std::nullopt;
    const bool show = stored.has_value() && !m_dirty;
    if (show == (banner != nullptr))
        return;
    if (!show) {
        banner->hide();
        banner->deleteLater();
        banner = nullptr;
        return;
    }
    const QString prefix = kept ? QStringLiteral("kept-") : QStringLiteral("draft-");
    auto *actions = new QWidget;
    auto *row = lay::row(actions, Space::kXs);
    row->addWidget(
        Btn::ghost(orv::tr("set.cat.restore"),
                   {.dense = true, .key = prefix + QStringLiteral("restore"), .onPressed = [this, key, kept] {
                        SessionController *session = m_services.session;
                        const std::optional<Json> snap = session->drafts().peek(key);
                        if (!snap)
                            return;
                        restore(*snap);
                        m_fromSavedDraft = !kept;
                        // Kept input is the form's own again: a lock
                        // keeps it anew, and it is offered only once.
                        if (kept)
                            session->drafts().remove(key);
                    }}));
    row->addWidget(Btn::ghost(orv::tr("f2g.att.delete"),
                              {.dense = true,
                               .key = prefix + QStringLiteral("delete"),
                               .onPressed = [this, key] { m_services.session->drafts().remove(key); }}));
    auto *made = new InfoBanner(orv::tr(kept ? "kept.banner" : "a.form.draftSaved"), Tone::Info,
                                Glyph::History, actions);
    made->setObjectName(prefix + QStringLiteral("banner"));
    banner = made;
    m_draftBannerSlot->addWidget(made);
}

} // namespace orv
