/*
 * Holds a demo referral programme in memory as JSON rows: referrals, the rewards earned through
 * them, versioned reward policies, and customer notification rows with their policy. Public
 * methods that use these rows first call ensureDemoReferral, then await the frame's wait, find the
 * row by id, check its state, change it in place and answer with a typed model parsed from it. A
 * reward carries two states that move separately: status says whether it was approved,
 * settlement_status says how far it was paid out. Approval opens the amount for settlement, and
 * settlement posts a money record to the demo's books before the reward row is touched.
 */
#include "api/demo/demo_referral.h"

#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_referral_api.h"
#include "api/json_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/referral.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"
#include "money/number_text.h"
#include "l10n/text_rules.h"

#include <array>

namespace orv {

namespace {

// One seeded reward scenario; seedReferral turns it into a referral and the reward that belongs to
// it.
struct ReferralSeedRow
{
    const char *mode;
    const char *modeLabel;
    // In whole som. refSom turns it into the decimal text the rows store.
    qint64 target;
    const char *status;
    const char *settlement;
    // Null when the mode has no percentage; the reward row then carries JSON null and the formula
    // gets an empty rate.
    const char *rate;
    const char *formula;
    // UTF-16, so it is converted with QString::fromUtf16 before it goes into JSON.
    const char16_t *referrer;
};

// The order of the rows matters: seedReferral picks out rows 2, 3 and 4 by index for the waiting,
// order-less and payroll cases. The targets must also agree with the sums written out in
// refFormula and in the reward's basis: 2% of 10 000 000 is 200 000, and 10% of (10 000 000 − 7
// 000 000) is 300 000.
const std::array<ReferralSeedRow, 5> kReferralSeed{{
    {"fixed_amount", "Belgilangan summa", 200000, "calculated", "none", nullptr, "fixed_amount = 200 000",
     u"Qosimov Ilhom"},
    {"order_total_percent", "Umumiy summadan foiz", 200000, "approved", "payable", "2.00",
     "order_total × rate/100 = 10 000 000 × 2.00%", u"Sultonova Feruza"},
    {"profit_percent", "Foydadan foiz", 300000, "waiting_final_cost", "none", "10.00",
     "max(0, revenue − cost) × rate/100 = max(0, 10 000 000 − 7 000 000) × 10.00%", u"Mahmudov Behruz"},
    {"none", "Berilmaydi", 0, "ineligible", "none", nullptr, "none → 0", u"Ismoilova Sevara"},
    {"payroll_bonus", "Oylikka premiya", 250000, "approved", "transferred_to_payroll", nullptr,
     "payroll_bonus = 250 000", u"Normatov Jahongir"},
}};

// Paired by position with the five rows in seedNotifications, and also the single source of the
// event codes in the notification policy. A change in length has to be made in that loop and its
// rows too.
const std::array<const char *, 5> kNotificationEvents{{"customer.payment_received", "customer.debt_due_soon",
                                                       "customer.order_ready", "customer.advance_received",
                                                       "customer.debt_overdue"}};

// The mode's name and the reward's formula in the request's language, figures as screens write them.
std::string refModeLabel(const ReferralSeedRow &row)
{
    // The mode code is the tail of the translation key, so fixed_amount looks up
    // demo.ref.mode.fixed_amount. A new mode needs a text here and another under demo.ref.formula.
    return orv::tr(std::string("demo.ref.mode.") + row.mode).toStdString();
}

// Picks the translation by mode and fills in its figures. The two percentage modes replace the
// default parameters with the sums they are computed from; the other modes show the row's own
// target.
std::string refFormula(const ReferralSeedRow &row)
{
    const std::string mode = row.mode;
    // The stored rate is plain decimal text such as "2.00"; it is parsed and written again with
    // percentText so that it follows the screens' number style. No rate gives an empty text.
    const QString rate = row.rate ? percentText(QString::fromLatin1(row.rate).toDouble(), 2) : QString();
    const auto som = [](qint64 n) { return Fmt::amount(Money::som(n)); };
    TrParams params{{"amount", som(row.target)}, {"rate", rate}};
    if (mode == "order_total_percent")
        params = {{"total", som(10000000)}, {"rate", rate}};
    else if (mode == "profit_percent")
        params = {{"revenue", som(10000000)}, {"cost", som(7000000)}, {"rate", rate}};
    return orv::tr(std::string("demo.ref.formula.") + mode, params).toStdString();
}

// Money is kept in the rows as decimal text rather than as a JSON number, so no amount passes
// through floating point; refMoney reads it back.
std::string refSom(qint64 n)
{
    return Money::som(n).toDecimalString().toStdString();
}

// The same stored form as refSom, for amounts that are already Money, such as a remainder after a
// part payment.
std::string refMoneyText(const Money &m)
{
    return m.toDecimalString().toStdString();
}

// A null pointer must not reach the JSON string constructor, so an absent text is stored as an
// explicit JSON null and the key stays in the row.
Json refTextOrNull(const char *text)
{
    return text ? Json(text) : Json(nullptr);
}

QString statusLabelOf(const std::string &status)
{
    if (status == "calculated")
        return QStringLiteral("Hisoblandi");
    if (status == "approved")
        return QStringLiteral("Tasdiqlangan");
    if (status == "waiting_final_cost")
        return QStringLiteral("Tannarx kutilmoqda");
    // The fallback for any other status. Among the seeded rows only "ineligible" gets here, so a
    // new seeded status needs its own branch above.
    return QStringLiteral("Mukofot berilmaydi");
}

QString settlementLabelOf(const std::string &settlement)
{
    if (settlement == "payable")
        return QStringLiteral("To‘lashga tayyor");
    if (settlement == "transferred_to_payroll")
        return QStringLiteral("Payrollga o‘tdi");
    // A dash stands for no settlement under way; the seeded "none" ends here.
    return QStringLiteral("—");
}

// Fills the notification rows and the policy they refer to. Called at the end of seedReferral, so
// the guard in ensureDemoReferral covers both.
void seedNotifications(DemoReferralState &r, const QDateTime &t)
{
    // Counts back in steps of 86 400 seconds from the given moment; 0 gives that moment itself.
    const auto dayBefore = [&t](int n) { return Fmt::iso(t.addSecs(-qint64(n) * 86400)).toStdString(); };
    struct Row
    {
        const char *status;
        // Null here and in payment becomes JSON null through refTextOrNull.
        const char *reason;
        const char *payment;
        // accepted and delivered decide whether accepted_at and delivered_at hold a time or null,
        // so they have to agree with the status text of the same row.
        bool accepted;
        bool delivered;
        bool retryable;
    };
    // One row per outcome: accepted but not known to be delivered, delivered, skipped, suppressed
    // and cancelled. In the first row accepted is true and delivered is false, so it has an
    // accepted_at but a null delivered_at.
    const std::array<Row, 5> rows{{
        {"provider_accepted", "delivery_unknown", "PAY-2610-0020", true, false, true},
        {"delivered", nullptr, nullptr, true, true, false},
        {"skipped", "channel_not_configured", nullptr, false, false, true},
        {"suppressed", "missing_or_invalid_phone", "PAY-2610-0023", false, false, true},
        {"cancelled", "debt_settled", nullptr, false, false, false},
    }};
    for (int j = 0; j < 5; ++j) {
        const Row &row = rows[std::size_t(j)];
        // Built from the index as the reward rows build theirs: j = 2 gives QSM-2610-012 and
        // customer 502, the same order and customer as reward row 2. Keep the two formulas in
        // step. Reward row 3 has no order, so there only the customer matches.
        const std::string order = "QSM-2610-0" + std::to_string(10 + j);
        r.notifications.push_back(Json{
            {"id", 1000 + j},
            {"event", kNotificationEvents[std::size_t(j)]},
            {"channel", "sms"},
            {"status", row.status},
            {"status_reason", refTextOrNull(row.reason)},
            {"customer_id", 500 + j},
            {"customer_name", codedText("sys.customerNo", {{QStringLiteral("n"), j + 1}}).toStdString()},
            {"order_number", order},
            {"payment_number", refTextOrNull(row.payment)},
            {"recipient", "+99890***" + std::to_string(1000 + j)},
            {"lang", "uz"},
            {"template_version", 1},
            {"policy_version", 3},
            {"attempts", 1},
            {"created_at", dayBefore(j)},
            {"accepted_at", row.accepted ? Json(dayBefore(j)) : Json(nullptr)},
            {"delivered_at", row.delivered ? Json(dayBefore(j)) : Json(nullptr)},
            {"body", "Q-SOLMI: " + order + " buyurtmangiz bo‘yicha 2 000 000 so‘m qabul qilindi."},
            {"retryable", row.retryable},
        });
    }
    // Three views of one event list, filled in a single loop so that the switches, the default
    // templates and the list of codes name the same events.
    Json events = Json::object();
    Json defaults = Json::object();
    Json codes = Json::array();
    for (const char *event : kNotificationEvents) {
        events[event] = Json{{"enabled", true}, {"sms", true}, {"inapp", true}};
        // The braces are placeholders left in the stored text; nothing is substituted while
        // seeding.
        defaults[event] = Json{{"uz", "{company}: {number} … {amount} so‘m."},
                               {"ru", "{company}: {number} … {amount} сум."},
                               {"en", "{company}: {number} … {amount} UZS."}};
        codes.push_back(event);
    }
    // Its version, 3, is the policy_version the notification rows above carry. The channels
    // switched on here are the ones channel_status reports as configured, so change the two
    // together.
    r.notificationPolicy = Json{
        {"version", 3},
        {"enabled", true},
        {"send_time", "09:00"},
        {"daily_limit_per_customer", 5},
        {"quiet_hours", Json{{"from", nullptr}, {"to", nullptr}}},
        {"pause", Json{{"active", false}, {"reason", nullptr}, {"until", nullptr}}},
        {"channels", Json{{"sms", true}, {"inapp", true}, {"telegram", false}, {"email", false}}},
        {"events", events},
        {"templates", Json::object()},
        {"default_templates", defaults},
        {"event_codes", codes},
        {"channel_status", Json{{"sms", "configured"},
                                {"inapp", "configured"},
                                {"telegram", "not_configured"},
                                {"email", "not_configured"}}},
    };
}

// Makes one referral and one reward from each seed row, then two versions of the reward policy,
// then the notifications. Dates are counted back from t, so the rows keep their distance from the
// boot time whenever the demo is started.
void seedReferral(DemoReferralState &r, const QDateTime &t)
{
    const auto dayBefore = [&t](int n) { return Fmt::iso(t.addSecs(-qint64(n) * 86400)).toStdString(); };
    const std::string month = t.toString(QStringLiteral("yyyy-MM")).toStdString();
    for (int i = 0; i < 5; ++i) {
        const ReferralSeedRow &row = kReferralSeed[std::size_t(i)];
        // One number serves as the id of the referral and of its reward, and the reward points
        // back to it through referral_id. The counter is raised before use, so it ends at the last
        // id given out.
        const qint64 n = ++r.referralSeq;
        const std::string status = row.status;
        const bool approved = status == "approved";
        const std::string target = refSom(row.target);
        const Json referrer = {{"id", 100 + i},
                               {"full_name", QString::fromUtf16(row.referrer).toStdString()},
                               {"position", orv::tr("demo.ref.position").toStdString()}};
        // Stored as a coded text, not as finished words, so it has to go through readableText
        // before it is searched or compared.
        const std::string customer = codedText("sys.customerNo", {{QStringLiteral("n"), n}}).toStdString();
        // The day offsets keep the story in order: the last row was submitted 16 days back and
        // reviewed 14 days back, before the calculation at 2 days and the approval at 1 day.
        r.referrals.push_back(Json{
            {"id", n},
            {"status", "approved"},
            {"status_label", "Tasdiqlandi"},
            {"referrer", referrer},
            {"candidate_name", customer},
            {"candidate_company", i % 2 == 0 ? Json("Qadoq MCHJ " + std::to_string(n)) : Json(nullptr)},
            {"candidate_phone", "+99890111" + std::to_string(1000 + i)},
            {"need", codedText("sys.seed.boxes").toStdString()},
            {"source", "mobile"},
            {"customer_id", 500 + i},
            {"customer_name", customer},
            {"customer_match", "new"},
            {"has_orders", i != 3},
            {"policy",
             Json{{"mode", row.mode},
                  {"version", 1},
                  {"name", orv::tr("demo.ref.policy", {{"mode", QString::fromStdString(refModeLabel(row))}})
                               .toStdString()}}},
            {"submitted_at", dayBefore(20 - i)},
            {"reviewed_at", dayBefore(18 - i)},
        });
        // Event ids are ten times the reward's id plus a slot from 0 to 9, so the events of two
        // rewards cannot share an id. Reward 2 gets 20 for its calculation and 21 for its
        // approval; the later actions below use slots 5, 6, 7 and 9.
        Json events = Json::array();
        events.push_back(Json{{"id", 10 * n},
                              {"kind", "calculated"},
                              {"new_amount", target},
                              {"delta", target},
                              {"created_at", dayBefore(2)}});
        if (approved)
            events.push_back(Json{{"id", 10 * n + 1},
                                  {"kind", "approved"},
                                  {"new_amount", target},
                                  {"actor_id", 2},
                                  {"created_at", dayBefore(1)}});
        // Only the payroll bonus row has a component, and its month is the same text as the
        // reward's payroll_month.
        Json components = Json::array();
        if (i == 4)
            components.push_back(Json{{"id", 1},
                                      {"kind", "bonus"},
                                      {"period_month", month},
                                      {"amount", refSom(250000)},
                                      {"status", "open"}});
        // The ineligible row is the one without an order: its order id, number, total and
        // collected sum are null and delivered is false. It matches has_orders in the referral
        // above.
        const bool noOrder = i == 3;
        // The amounts must fit the two states. Row 2 still waits for its cost, so its entitlement
        // is 0 although its target is 300 000. Row 1 is approved and payable, so 200 000 remains.
        // Row 4 is approved too, but its 250 000 went to payroll, so nothing remains to be settled
        // here.
        r.rewards.push_back(Json{
            {"id", n},
            {"referral_id", n},
            {"referrer", referrer},
            {"customer_id", 500 + i},
            {"customer_name", customer},
            {"order_id", noOrder ? Json(nullptr) : Json(900 + i)},
            {"order_number", noOrder ? Json(nullptr) : Json("QSM-2610-0" + std::to_string(10 + i))},
            {"mode", row.mode},
            {"mode_label", refModeLabel(row)},
            {"policy_version", 1},
            {"policy",
             Json{{"name", orv::tr("demo.ref.policy", {{"mode", QString::fromStdString(refModeLabel(row))}})
                               .toStdString()},
                  {"rate", refTextOrNull(row.rate)},
                  {"fixed_amount", i == 0 ? Json(refSom(200000)) : Json(nullptr)},
                  {"bonus_amount", i == 4 ? Json(refSom(250000)) : Json(nullptr)}}},
            {"rate", refTextOrNull(row.rate)},
            {"target_amount", target},
            {"entitlement_amount", i == 2 ? refSom(0) : target},
            {"approved_amount", approved ? Json(target) : Json(nullptr)},
            {"paid_amount", refSom(0)},
            {"reversed_amount", refSom(0)},
            {"remaining_amount", std::string(row.settlement) == "payable" ? target : refSom(0)},
            {"status", status},
            {"status_label", statusLabelOf(status).toStdString()},
            {"eligibility_status", i == 2 ? "waiting_final_cost" : (i == 3 ? "ineligible" : "eligible")},
            {"settlement_status", row.settlement},
            {"settlement_label", settlementLabelOf(row.settlement).toStdString()},
            {"calc_revision", 1},
            {"calculated_at", dayBefore(2)},
            {"approved_at", approved ? Json(dayBefore(1)) : Json(nullptr)},
            {"approved_by", approved ? Json(2) : Json(nullptr)},
            {"payroll_month", i == 4 ? Json(month) : Json(nullptr)},
            {"order_total", noOrder ? Json(nullptr) : Json(refSom(10000000))},
            {"collected", noOrder ? Json(nullptr) : Json(refSom(10000000))},
            {"delivered", !noOrder},
            {"profit_checked", i == 2 ? Json(false) : Json(nullptr)},
            {"basis_amount", i == 2 ? refSom(3000000) : refSom(10000000)},
            {"formula", refFormula(row)},
            {"basis", Json{{"order_total", refSom(10000000)},
                           {"collected", refSom(10000000)},
                           {"revenue", refSom(10000000)},
                           {"cost", refSom(7000000)},
                           {"cost_final", i != 2},
                           {"delivered", !noOrder}}},
            {"policy_snapshot", Json{{"mode", row.mode}, {"version", 1}}},
            {"events", events},
            {"allocations", Json::array()},
            {"payroll_components", components},
            {"audit", Json::array()},
            {"reconciliation_required", false},
            {"row_version", 1},
        });
    }
    // The earlier version of the policy, already archived. It shares its name with the next one,
    // and that shared name is what makes them versions of one policy.
    r.policies.push_back(Json{{"id", 1},
                              {"name", codedText("sys.seed.mainPolicy").toStdString()},
                              {"version", 1},
                              {"mode", "order_total_percent"},
                              {"rate", "2.00"},
                              {"eligibility", "first_paid_delivered_order"},
                              {"pro_rata", false},
                              {"status", "archived"},
                              {"created_by", 1}});
    // The one active policy at the start. With ids 1 and 2 taken, createReferralPolicy gives the
    // next policy id 3.
    r.policies.push_back(Json{{"id", 2},
                              {"name", codedText("sys.seed.mainPolicy").toStdString()},
                              {"version", 2},
                              {"mode", "order_total_percent"},
                              {"rate", "2.00"},
                              {"cap_amount", refSom(1000000)},
                              {"eligibility", "first_paid_delivered_order"},
                              {"pro_rata", true},
                              {"status", "active"},
                              {"created_by", 1},
                              {"approved_by", 2},
                              {"activated_at", dayBefore(30)}});
    seedNotifications(r, t);
}

// Reads a text without throwing: a missing key, a null or a value of another type gives an empty
// string. Callers therefore can't tell an absent text from an empty one.
QString refText(const Json &map, const char *key)
{
    // Looked up with find because operator[] on a const JSON object requires the key to exist.
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Gives 0 for a missing key and for anything that is not a JSON integer, a number written with a
// fraction included.
qint64 refInt(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// Scans for the first row with this id and returns a pointer into the vector, or null when there
// is none. The pointer dies when the vector grows, so don't keep it across a push_back.
Json *refById(std::vector<Json> &rows, qint64 id)
{
    for (Json &row : rows)
        if (refInt(row, "id") == id)
            return &row;
    return nullptr;
}

// Returns the stored row itself, so writing to the result changes the demo's state at once and
// there is no separate save. For that reason callers finish their checks before their first write.
Json &rewardOrThrow(DemoFrame &d, qint64 id)
{
    Json *reward = refById(d.features->referral.rewards, id);
    if (!reward)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Mukofot topilmadi"), 404);
    return *reward;
}

// Like rewardOrThrow, a live reference into the stored rows. It must not be used after a new
// policy has been appended, since the vector may have moved.
Json &policyOrThrow(DemoFrame &d, qint64 id)
{
    Json *policy = refById(d.features->referral.policies, id);
    if (!policy)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Siyosat topilmadi"), 404);
    return *policy;
}

// A missing key counts as zero; a value that is present, whatever its type, is left to
// moneyFromJson.
Money refMoney(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() ? Money() : moneyFromJson(*it);
}

// Builds the 409 answer for an action the reward's current state doesn't allow. It returns the
// error and the caller throws it.
ApiError rewardStatusError(const QString &message)
{
    return demoError(QStringLiteral("REWARD_STATUS_INVALID"), message, 409);
}

// A reason or note: at most the frame's free-text length; a reason must not be blank.
void checkReferralText(const QString &text, const QString &field, bool required)
{
    // Blankness is judged on the trimmed text, so a reason made of spaces is refused, while the
    // length check below takes the text as it was sent.
    if (required && text.trimmed().isEmpty())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                       422, Json(), FieldErrors{{field, {QStringLiteral("Majburiy")}}});
    DemoFrame::checkTextLength(text, field);
}

// Splits a comma-separated filter into its parts. An absent or empty filter gives an empty list,
// which refInParts reads as no restriction.
std::vector<QString> refCommaParts(const ListQuery &query, const QString &key)
{
    const QString value = query.f(key).value_or(QString());
    return value.isEmpty() ? std::vector<QString>() : DemoFrame::csv(value);
}

bool refInParts(const std::vector<QString> &parts, const QString &value)
{
    // An empty list lets every value through; otherwise the value must equal one of the parts
    // exactly.
    return parts.empty() || std::find(parts.begin(), parts.end(), value) != parts.end();
}

// Tells whether a reward belongs in a named queue. The approval and waiting queues look at status,
// the payment queues at settlement_status, so an approved reward is found by its settlement.
bool inRewardQueue(const Json &reward, const QString &queue)
{
    const QString status = refText(reward, "status");
    const QString settlement = refText(reward, "settlement_status");
    if (queue == u"pending_approval")
        return status == u"calculated" || status == u"pending_approval";
    if (queue == u"waiting_order")
        return status == u"waiting_order" || status == u"waiting_payment";
    if (queue == u"waiting_final_cost")
        return status == u"waiting_final_cost";
    // A part-paid reward stays here because money is still owed on it.
    if (queue == u"payable")
        return settlement == u"payable" || settlement == u"partially_paid";
    if (queue == u"payroll")
        return settlement == u"transferred_to_payroll";
    if (queue == u"paid")
        return settlement == u"paid";
    if (queue == u"correction") {
        // The flag's type is checked before it is read, since get<bool> throws on a value that is
        // not a boolean. A reversed settlement puts the reward here even when the flag is false.
        const auto flag = reward.find("reconciliation_required");
        return (flag != reward.end() && flag->is_boolean() && flag->get<bool>()) ||
               settlement == u"reversed" || settlement == u"partially_reversed";
    }
    // No queue, or a name not listed above, keeps every reward; referralRewards relies on this
    // when the query has no queue filter.
    return true;
}

} // namespace

// Seeds on the first call and does nothing later, because rewards are changed but not removed here
// and the list stays non-empty. Call it before touching any referral state. The dates come from
// the boot time, not from the moment of the call.
void ensureDemoReferral(DemoFrame &demo)
{
    DemoReferralState &r = demo.features->referral;
    if (r.rewards.empty())
        seedReferral(r, demo.bootTime);
}

// Filters the referrals by status and hands them on for paging. The permission is checked after
// the wait, before any row is read.
QCoro::Task<Paged<ReferralRow>> DemoReferralApi::referrals(ListQuery query)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    demo().require(QStringLiteral("customers.customer.finance"));
    const std::vector<QString> statuses = refCommaParts(query, QStringLiteral("status"));
    // Pointers into the stored rows, so nothing is copied while filtering. They hold because the
    // coroutine doesn't suspend between collecting them and building the page.
    std::vector<const Json *> rows;
    for (const Json &r : demo().features->referral.referrals)
        if (refInParts(statuses, refText(r, "status")))
            rows.push_back(&r);
    co_return demoReferralPage<ReferralRow>(rows, query, &ReferralRow::fromJson, Json{{"scope", "all"}});
}

// Records a decision on a referral. The note is checked before the first write, so a note that is
// too long leaves the row as it was. A decision without a note sets decision_note to null, which
// also clears the note of an earlier decision.
QCoro::Task<ReferralRow> DemoReferralApi::reviewReferral(qint64 id, QString action,
                                                         std::optional<qint64> customerId,
                                                         std::optional<QString> note)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    Json *referral = refById(demo().features->referral.referrals, id);
    if (!referral)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Tavsiya topilmadi"), 404);
    if (note)
        checkReferralText(*note, QStringLiteral("note"), false);
    // Any action other than approve and reject counts as a request for changes, so a new action
    // needs its own case here.
    const bool approve = action == u"approve";
    const bool reject = action == u"reject";
    (*referral)["status"] = approve ? "approved" : (reject ? "rejected" : "changes_requested");
    (*referral)["status_label"] =
        approve ? "Tasdiqlandi" : (reject ? "Rad etildi" : "Qayta ko‘rish so‘raldi");
    (*referral)["decision_note"] = note ? Json(note->toStdString()) : Json(nullptr);
    // Without a customer id the link already stored is kept, unlike the note.
    if (customerId)
        (*referral)["customer_id"] = *customerId;
    // Parsed back from the stored row, so the answer shows what was actually written.
    auto written = ReferralRow::fromJson(*referral);
    demo().named(written);
    co_return written;
}

QCoro::Task<std::vector<ReferralPolicyModel>> DemoReferralApi::referralPolicies()
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    std::vector<ReferralPolicyModel> out;
    // Listed in the order they were added, archived versions included.
    for (const Json &p : demo().features->referral.policies)
        out.push_back(ReferralPolicyModel::fromJson(p));
    co_return out;
}

// Adds a policy as a draft, which takes effect only through activateReferralPolicy. All checks
// come before the row is appended.
QCoro::Task<ReferralPolicyModel> DemoReferralApi::createReferralPolicy(ReferralPolicyDraft draft)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    std::vector<Json> &policies = demo().features->referral.policies;
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                       422, Json(), FieldErrors{{QStringLiteral("name"), {QStringLiteral("Majburiy")}}});
    DemoFrame::checkNameLength(name);
    if (draft.rate) {
        const std::optional<DecimalNumber> rate = DecimalNumber::parse(draft.rate->trimmed());
        // Both ends are allowed: 0 and 100 pass, 100.01 and −1 are refused.
        if (rate && (rate->isNegative() || *rate > DecimalNumber(100)))
            throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Foiz 0…100 oralig‘ida"), 422,
                           Json(),
                           FieldErrors{{QStringLiteral("rate"), {QStringLiteral("Foiz 0…100 oralig‘ida")}}});
    }
    // The new version is one above the highest among policies of the same name. The seeded name
    // has versions 1 and 2, so another draft under it becomes 3; a new name starts at 1. Names are
    // compared as readable text because the seeded ones are stored coded.
    qint64 version = 0;
    for (const Json &p : policies)
        if (readableText(refText(p, "name")) == readableText(draft.name))
            version = std::max(version, refInt(p, "version"));
    // The draft is written out first and the fields below are set over it, so a draft can't choose
    // its own id, version or status.
    Json policy = draft.toJson();
    // Counting the rows gives a free id only because policies are archived and not erased. If
    // removal is ever added, this needs a counter like referralSeq.
    policy["id"] = qint64(policies.size()) + 1;
    policy["version"] = version + 1;
    policy["status"] = "draft";
    policy["created_by"] = 1;
    policies.push_back(std::move(policy));
    // Read from the vector, since the local policy has just been moved from.
    auto written = ReferralPolicyModel::fromJson(policies.back());
    demo().named(written);
    co_return written;
}

// Puts a draft into force. An archived policy can't be brought back this way; a new draft has to
// be created from it.
QCoro::Task<ReferralPolicyModel> DemoReferralApi::activateReferralPolicy(qint64 id)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    Json &policy = policyOrThrow(d, id);
    if (refText(policy, "status") != u"draft")
        throw demoError(QStringLiteral("POLICY_NOT_DRAFT"),
                       QStringLiteral("Faqat qoralama siyosat faollashtiriladi"), 409);
    // Whatever was active is archived first, so at most one policy is active, across all names.
    // The draft itself is not touched by this loop. After the seed, activating policy 3 archives
    // policy 2.
    for (Json &p : d.features->referral.policies)
        if (refText(p, "status") == u"active")
            p["status"] = "archived";
    policy["status"] = "active";
    policy["approved_by"] = 2;
    policy["activated_at"] = Fmt::iso(d.now()).toStdString();
    auto written = ReferralPolicyModel::fromJson(policy);
    demo().named(written);
    co_return written;
}

// Works from any status, so a repeated call changes nothing more. Archiving the active policy
// leaves none active until a draft is activated.
QCoro::Task<ReferralPolicyModel> DemoReferralApi::archiveReferralPolicy(qint64 id)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    Json &policy = policyOrThrow(demo(), id);
    policy["status"] = "archived";
    auto written = ReferralPolicyModel::fromJson(policy);
    demo().named(written);
    co_return written;
}

// Lists the rewards by queue, mode and search text, and sends the queue counters along with the
// page.
QCoro::Task<Paged<ReferralRewardRow>> DemoReferralApi::referralRewards(ListQuery query)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    const QString queue = query.f(QStringLiteral("queue")).value_or(QString());
    const QString mode = query.f(QStringLiteral("mode")).value_or(QString());
    // The search text is folded once, outside the loop; an empty one switches the search off.
    const QString search = searchFolded(query.search.trimmed());
    std::vector<const Json *> rows;
    qint64 pending = 0, waitingOrder = 0, waitingCost = 0, payable = 0, payroll = 0, paid = 0;
    for (const Json &r : demo().features->referral.rewards) {
        const QString status = refText(r, "status");
        const QString settlement = refText(r, "settlement_status");
        // Each comparison adds 0 or 1. The counting stands before the filters, so the counters
        // cover all rewards and don't change when the user opens a queue or types a search.
        pending += status == u"calculated" || status == u"pending_approval";
        waitingOrder += status == u"waiting_order" || status == u"waiting_payment";
        waitingCost += status == u"waiting_final_cost";
        payable += settlement == u"payable";
        payroll += settlement == u"transferred_to_payroll";
        paid += settlement == u"paid";
        if (!inRewardQueue(r, queue))
            continue;
        if (!mode.isEmpty() && refText(r, "mode") != mode)
            continue;
        if (!search.isEmpty()) {
            const auto referrer = r.find("referrer");
            const QString referrerName = referrer != r.end() ? refText(*referrer, "full_name") : QString();
            // The customer's name is stored coded and has to be made readable first, or the search
            // would run over the code. Both names are joined, so one search finds a reward by
            // referrer or by customer.
            if (!searchHas(referrerName + u' ' + readableText(refText(r, "customer_name")), search))
                continue;
        }
        rows.push_back(&r);
    }
    const Json queues = {{"pending_approval", pending},
                         {"waiting_order", waitingOrder},
                         {"waiting_final_cost", waitingCost},
                         {"payable", payable},
                         {"payroll", payroll},
                         {"paid", paid},
                         {"correction", 0}};
    co_return demoReferralPage<ReferralRewardRow>(rows, query, &ReferralRewardRow::fromJson,
                                                  Json{{"queues", queues}});
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::referralReward(qint64 id)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    co_return ReferralRewardRow::fromJson(rewardOrThrow(demo(), id));
}

// Approves a reward for its full entitlement. The caller passes the revision it was shown, and a
// different stored revision is refused, so nobody approves figures they haven't seen.
QCoro::Task<ReferralRewardRow> DemoReferralApi::approveReferralReward(qint64 id, qint64 expectedRevision)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    Json &reward = rewardOrThrow(d, id);
    const QString status = refText(reward, "status");
    // A reward still waiting for its final cost is refused here, so its entitlement of 0 can't be
    // approved by mistake.
    if (status != u"calculated" && status != u"pending_approval")
        throw rewardStatusError(QStringLiteral("Mukofot tasdiqqa tayyor emas (") + status + u')');
    if (refInt(reward, "calc_revision") != expectedRevision)
        throw demoError(QStringLiteral("REWARD_REVISION_CHANGED"),
                       QStringLiteral("Hisob o‘zgargan — qayta ko‘rib tasdiqlang"), 409);
    const std::string entitlement = refMoneyText(refMoney(reward, "entitlement_amount"));
    // Taken once, so approved_at and the event carry the same moment.
    const std::string today = Fmt::iso(d.now()).toStdString();
    reward["status"] = "approved";
    reward["status_label"] = "Tasdiqlangan";
    reward["approved_amount"] = entitlement;
    reward["approved_at"] = today;
    // The two ways a reward is paid part here. A payroll bonus is marked as handed to payroll with
    // nothing left to settle. Any other mode becomes payable for the whole entitlement: the seeded
    // fixed amount ends with 200 000 approved and 200 000 remaining, which settleReferralReward
    // then draws down.
    if (refText(reward, "mode") == u"payroll_bonus") {
        reward["settlement_status"] = "transferred_to_payroll";
        reward["settlement_label"] = "Payrollga o‘tdi";
        reward["remaining_amount"] = refSom(0);
    } else {
        reward["settlement_status"] = "payable";
        reward["settlement_label"] = "To‘lashga tayyor";
        reward["remaining_amount"] = entitlement;
    }
    reward["events"].push_back(
        Json{{"id", 10 * id + 5}, {"kind", "approved"}, {"new_amount", entitlement}, {"created_at", today}});
    auto written = ReferralRewardRow::fromJson(reward);
    demo().named(written);
    co_return written;
}

QCoro::Task<ReferralRewardRow> DemoReferralApi::rejectReferralReward(qint64 id, QString reason)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    Json &reward = rewardOrThrow(d, id);
    // Checked before the first write, so a refused reason leaves the reward unchanged.
    checkReferralText(reason, QStringLiteral("reason"), true);
    reward["status"] = "cancelled";
    reward["status_label"] = "Bekor qilingan";
    // A rejected reward is paid no more: nothing is left to pay and it leaves the payable queue.
    if (refText(reward, "settlement_status") == u"payable") {
        reward["settlement_status"] = "none";
        reward["settlement_label"] = "—";
    }
    reward["remaining_amount"] = refSom(0);
    // The reason is kept in this event; the reward row has no field of its own for it.
    reward["events"].push_back(Json{{"id", 10 * id + 6},
                                    {"kind", "rejected"},
                                    {"reason", reason.toStdString()},
                                    {"created_at", Fmt::iso(d.now()).toStdString()}});
    auto written = ReferralRewardRow::fromJson(reward);
    demo().named(written);
    co_return written;
}

// Takes back an approved reward in full. Only the reward row changes: no money record is posted
// here and paid_amount stays as it was.
QCoro::Task<ReferralRewardRow> DemoReferralApi::reverseReferralReward(qint64 id, QString reason)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    Json &reward = rewardOrThrow(d, id);
    checkReferralText(reason, QStringLiteral("reason"), true);
    // The status stays "approved" after a reversal and only settlement_status changes, which is
    // why a repeat has to be caught by the next check and not by this one.
    if (refText(reward, "status") != u"approved")
        throw rewardStatusError(QStringLiteral("Faqat tasdiqlangan mukofot qaytariladi"));
    // The whole approved amount is taken back once; a second reversal would count it twice.
    if (refText(reward, "settlement_status") == u"reversed")
        throw rewardStatusError(QStringLiteral("Mukofot allaqachon qaytarilgan"));
    const Money approved = refMoney(reward, "approved_amount");
    reward["reversed_amount"] = refMoneyText(approved);
    reward["settlement_status"] = "reversed";
    reward["settlement_label"] = "Qaytarilgan";
    // This also blocks later payments. The reward still reads as approved in settleReferralReward,
    // but with nothing remaining any positive sum is more than is left and is refused.
    reward["remaining_amount"] = refSom(0);
    // The delta is negative, so in the history it offsets the positive one of the calculation:
    // +200 000, then −200 000.
    reward["events"].push_back(Json{{"id", 10 * id + 7},
                                    {"kind", "reversed"},
                                    {"delta", refMoneyText(-approved)},
                                    {"reason", reason.toStdString()},
                                    {"created_at", Fmt::iso(d.now()).toStdString()}});
    auto written = ReferralRewardRow::fromJson(reward);
    demo().named(written);
    co_return written;
}

// Always refuses: the demo has no recalculation. The co_await makes this a coroutine, so the error
// reaches the caller when it awaits the task, as with the other methods.
QCoro::Task<ReferralRewardRow> DemoReferralApi::recalculateReferralReward(qint64 id)
{
    Q_UNUSED(id);
    const DemoVisit visit = co_await demo().wait();
    throw DemoFrame::notInDemo();
}

// Pays an approved reward, in full or in part, out of the chosen account. The work sits in one
// lambda so that the path without a key and the idempotent path run the same checks and writes.
QCoro::Task<ReferralRewardRow> DemoReferralApi::settleReferralReward(qint64 id, QString accountKey,
                                                                     QString amount, QString comment,
                                                                     WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // Captures the parameters by reference. They live in the coroutine's frame, and the lambda is
    // run before the coroutine returns.
    const auto settle = [&d, id, &amount, &comment, &accountKey]() {
        Json &reward = rewardOrThrow(d, id);
        const Money paidNow = moneyFromJson(Json(amount.toStdString()));
        // This also protects the sums below: a negative amount would pass the overpayment check
        // and then raise the remainder instead of lowering it.
        if (paidNow <= Money())
            throw demoError(
                QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"), 422,
                Json(),
                FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Summa noldan katta boʻlsin")}}});
        DemoFrame::checkTextLength(comment, QStringLiteral("comment"));
        // Stands before the status check, so a payroll bonus gets this answer in whatever status
        // it is.
        if (refText(reward, "mode") == u"payroll_bonus")
            throw demoError(QStringLiteral("REWARD_VIA_PAYROLL"),
                           QStringLiteral("5-rejim mukofoti oylik orqali to‘lanadi"), 409);
        // Only an approved reward is owed; a rejected or not yet approved one is never paid.
        if (refText(reward, "status") != u"approved")
            throw rewardStatusError(QStringLiteral("Faqat tasdiqlangan mukofot toʻlanadi"));
        const Money remaining = refMoney(reward, "remaining_amount");
        if (paidNow > remaining)
            throw demoError(QStringLiteral("REWARD_OVERPAID"),
                           QStringLiteral("Qoldiq ") + Fmt::som(remaining) +
                               QStringLiteral(" — undan ko‘p to‘lab bo‘lmaydi"),
                           409);
        // The reward is paid with money: out of the account the payer chose, as any money out is, so a
        // reward shown paid is an entry of the books (and a refusal here leaves the reward unpaid).
        const std::optional<AccountRef> named = AccountRef::parseKey(accountKey);
        // A key that can't be parsed is reported against the account field, so the form can mark
        // it.
        if (!named)
            throw demoError(QStringLiteral("ACCOUNT_NOT_FOUND"), QStringLiteral("Hisob topilmadi"), 404, Json(),
                           FieldErrors{{QStringLiteral("account"), {QStringLiteral("Hisob topilmadi")}}});
        const AccountRef account = d.knownAccount(*named);
        // One day serves the checks, the posting and the allocation, so the books and the reward
        // show the same date.
        const QDate payDay = d.today();
        d.dateChecks(payDay);
        d.bankCheck(account, true);
        d.cashChecks(account, paidNow, payDay);
        PostingExtras extras;
        const Json referrer = reward.value("referrer", Json::object());
        const QString referrerName = refText(referrer, "full_name");
        // The referrer is named by text alone, with no id to tie the record to a customer or a
        // supplier.
        extras.counterparty = CounterpartyRef{CounterpartyType::Other, std::nullopt, referrerName, std::nullopt};
        // Without this category in the ledger the payment is still posted, only with no category
        // set here.
        if (const Category *other = d.ledger.catByCode(QStringLiteral("c18")))
            extras.category = Ref{other->id, other->name};
        // Ties the money record to the reward; the allocation written below holds the link the
        // other way.
        extras.links["referral_reward_id"] = id;
        extras.createdBy = d.me().name;
        // A blank comment is replaced by a coded text from the reward's reference and the
        // referrer's name, for example REF-2 with that name.
        const QString entryText =
            comment.trimmed().isEmpty()
                ? codedText("sys.joined", {{QStringLiteral("first"), QStringLiteral("REF-") + QString::number(id)},
                                           {QStringLiteral("second"), referrerName}})
                : comment.trimmed();
        // Stands after every check and before the first change to the reward. If it throws, the
        // reward keeps its old sums. The extras are moved into the call and must not be read
        // afterwards.
        const MoneyRecord posted = d.post(account, paidNow, entryText, payDay, OperationType::OtherOut, std::move(extras));
        // With 200 000 remaining, a payment of 50 000 leaves 150 000 and the reward is partially
        // paid; a further 150 000 leaves 0 and it is paid.
        const Money left = remaining - paidNow;
        const std::string today = Fmt::iso(d.now()).toStdString();
        reward["paid_amount"] = refMoneyText(refMoney(reward, "paid_amount") + paidNow);
        reward["remaining_amount"] = refMoneyText(left);
        // Comparing with zero is enough, because an amount above the remainder was refused earlier
        // and the difference can't be negative.
        const bool done = left == Money();
        reward["settlement_status"] = done ? "paid" : "partially_paid";
        reward["settlement_label"] = done ? "To‘langan" : "Qisman to‘langan";
        // Keeps the posted record's id and number, so the payment can be found in the books from
        // the reward.
        reward["allocations"].push_back(Json{{"id", 10 * id + 8},
                                             {"payment_id", posted.id},
                                             {"number", posted.number.toStdString()},
                                             {"amount", refMoneyText(paidNow)},
                                             {"date", Fmt::iso(payDay).toStdString()}});
        reward["events"].push_back(Json{{"id", 10 * id + 9},
                                        {"kind", "settlement"},
                                        {"delta", refMoneyText(paidNow)},
                                        {"created_at", today}});
        return ReferralRewardRow::fromJson(reward);
    };
    // A retried payment under the same key answers the first result and pays nothing more.
    if (idempotencyKey.isEmpty())
        co_return settle();
    // Holds the arguments that shape the payment, the comment included. A new argument that
    // affects the result belongs here too.
    const Json request = demoRequest(id, accountKey, amount, comment);
    // The prefix keeps the stored reward row apart from the plain true kept under the bare key
    // below; the two results have different types and can't share one key.
    ReferralRewardRow row =
        d.idempotent<ReferralRewardRow>(QStringLiteral("referral.settle:") + idempotencyKey, request, settle);
    // Kept under the client's key as well: the command status answers for it (booked), and the key is
    // never taken by another operation.
    d.idempotent<bool>(idempotencyKey, request, [] { return true; });
    co_return row;
}

} // namespace orv
