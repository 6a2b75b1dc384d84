/*
 * Serves the demo's customer notifications from the rows and the policy held as JSON in the
 * referral feature state: listing, retrying, previewing a message and reading or changing the
 * policy. Each method calls ensureDemoReferral and then awaits the frame's wait before its own
 * work. JSON becomes a typed model only on the way out. A retry and a policy update write back
 * into the shared state, so later reads see them, and both pass the returned model through named.
 */
#include "api/api_error.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_referral.h"
#include "api/demo/demo_referral_api.h"
#include "api/demo/demo_texts.h"
#include "api/models/notifications.h"
#include "api/notification_placeholders.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "l10n/text_rules.h"

namespace orv {

namespace {

// A missing key, a null and a value that is not a string all read as an empty text, so callers can
// compare or join the result without checks. Numbers are not turned into text.
QString notificationText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// An absent or empty filter lets the row through. Otherwise the value must equal one of the parts
// that csv yields, letter case included.
bool notificationInList(const ListQuery &query, const QString &key, const QString &value)
{
    const QString filter = query.f(key).value_or(QString());
    if (filter.isEmpty())
        return true;
    const std::vector<QString> parts = DemoFrame::csv(filter);
    return std::find(parts.begin(), parts.end(), value) != parts.end();
}

// Writes the patch over the stored policy two levels deep: a map under a key is merged, and so is a
// map under one of its keys; anything else replaces what was there.
void mergePolicyPatch(Json &policy, const Json &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string &key = it.key();
        const Json &value = it.value();
        const auto current = policy.find(key);
        // A null in the patch is not an object, so it is stored as null; it does not remove the
        // key.
        if (!value.is_object() || current == policy.end() || !current->is_object()) {
            policy[key] = value;
            continue;
        }
        // Starting from the stored map keeps the keys the patch leaves out. With
        // {"a":{"x":{"p":1,"q":2}}} stored, the patch {"a":{"x":{"p":5}}} changes p and keeps q.
        Json copy = *current;
        for (auto inner = value.begin(); inner != value.end(); ++inner) {
            const auto target = copy.find(inner.key());
            if (inner.value().is_object() && target != copy.end() && target->is_object()) {
                Json merged = *target;
                for (auto leaf = inner.value().begin(); leaf != inner.value().end(); ++leaf)
                    merged[leaf.key()] = leaf.value();
                copy[inner.key()] = std::move(merged);
            } else {
                copy[inner.key()] = inner.value();
            }
        }
        policy[key] = std::move(copy);
    }
}

} // namespace

QCoro::Task<Paged<CustomerNotificationRow>> DemoReferralApi::customerNotifications(ListQuery query)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    const QString search = searchFolded(query.search.trimmed());
    // These point into the stored list. Nothing suspends between filling them and building the
    // page, so the list cannot change under them.
    std::vector<const Json *> rows;
    for (const Json &n : demo().features->referral.notifications) {
        if (!notificationInList(query, QStringLiteral("status"), notificationText(n, "status")))
            continue;
        if (!notificationInList(query, QStringLiteral("event"), notificationText(n, "event")))
            continue;
        // Name and number are searched as one text; the space keeps the end of the name from
        // running into the number.
        if (!search.isEmpty() &&
            !searchHas(notificationText(n, "customer_name") + u' ' + notificationText(n, "order_number"), search))
            continue;
        rows.push_back(&n);
    }
    co_return demoReferralPage<CustomerNotificationRow>(rows, query, &CustomerNotificationRow::fromJson);
}

QCoro::Task<CustomerNotificationRow> DemoReferralApi::retryCustomerNotification(qint64 id)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // Points at the stored row itself, so the writes below change the state and not a copy.
    Json *row = nullptr;
    for (Json &n : d.features->referral.notifications) {
        const auto it = n.find("id");
        if (it != n.end() && it->is_number_integer() && it->get<qint64>() == id) {
            row = &n;
            break;
        }
    }
    if (!row)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Xabarnoma topilmadi"), 404);
    // Only a JSON true allows the retry. A missing flag, or the text "true", is refused with 409
    // before anything is written.
    const auto retryable = row->find("retryable");
    if (retryable == row->end() || !retryable->is_boolean() || !retryable->get<bool>())
        throw demoError(QStringLiteral("RETRY_NOT_ALLOWED"),
                       QStringLiteral("Bu holatda qayta yuborib bo‘lmaydi"), 409);
    const auto attempts = row->find("attempts");
    // A missing or non-integer count is taken as 0, so such a row ends up with 1 attempt.
    const qint64 before =
        attempts != row->end() && attempts->is_number_integer() ? attempts->get<qint64>() : 0;
    (*row)["status"] = "provider_accepted";
    (*row)["status_reason"] = "delivery_unknown";
    (*row)["attempts"] = before + 1;
    (*row)["accepted_at"] = Fmt::iso(d.now()).toStdString();
    auto written = CustomerNotificationRow::fromJson(*row);
    demo().named(written);
    co_return written;
}

// A typed template gives the same filled text in all three previews; without one, each preview
// gets the sample message in its own language. The event has no influence on the result.
QCoro::Task<std::vector<NotificationPreview>>
DemoReferralApi::previewCustomerNotification(QString event, QString templateText)
{
    Q_UNUSED(event);
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    // Checked before the placeholders are filled, so the length counts the template as typed and
    // not the longer or shorter filled text.
    DemoFrame::checkTextLength(templateText, QStringLiteral("template"), 1000);
    QString text;
    if (!templateText.isEmpty()) {
        text = templateText;
        text.replace(QStringLiteral("{company}"), demoFirm().shortName)
            .replace(QStringLiteral("{number}"), QStringLiteral("SH-2026-00124"))
            .replace(QStringLiteral("{amount}"), QStringLiteral("2 000 000"))
            .replace(QStringLiteral("{debt}"), QStringLiteral("3 000 000"));
    }
    std::vector<NotificationPreview> out;
    for (const QString &lang : {QStringLiteral("uz"), QStringLiteral("ru"), QStringLiteral("en")}) {
        NotificationPreview p;
        p.lang = lang;
        // The sample message is written in the language of each preview, as the customer gets it.
        p.text = !text.isEmpty() ? text
                                 : L10n::fill(L10n::textIn(lang == u"ru"   ? AppLang::Ru
                                                           : lang == u"en" ? AppLang::En
                                                                           : AppLang::Uz,
                                                           "demo.sms.sample"),
                                              {{QStringLiteral("company"), demoFirm().shortName}});
        p.chars = p.text.size();
        // Rounds up to parts of 70: 70 characters give (70 + 69) / 70 = 1 and 71 give 2, while an
        // empty text gives 0. The count is in UTF-16 units, so an emoji outside the basic plane
        // takes two.
        p.segments = (p.chars + 69) / 70;
        p.encoding = QStringLiteral("UCS-2");
        out.push_back(std::move(p));
    }
    co_return out;
}

QCoro::Task<CustomerNotificationPolicyModel> DemoReferralApi::customerNotificationPolicy()
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    co_return CustomerNotificationPolicyModel::fromJson(demo().features->referral.notificationPolicy);
}

// All changes are made on a copy, which replaces the stored policy only after it has passed both
// the placeholder check and the parse. A null patch is accepted and only raises the version.
QCoro::Task<CustomerNotificationPolicyModel> DemoReferralApi::updateCustomerNotificationPolicy(Json changes)
{
    ensureDemoReferral(demo());
    const DemoVisit visit = co_await demo().wait();
    const auto refused = [] {
        return demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                        422);
    };
    if (!changes.is_null() && !changes.is_object())
        throw refused();
    // A template with a placeholder the server never fills would send it to customers as it stands.
    if (changes.is_object())
        if (const auto templates = changes.find("templates"); templates != changes.end() && templates->is_object())
            for (const auto &[event, langs] : templates->items())
                if (langs.is_object())
                    for (const auto &[lang, text] : langs.items())
                        if (text.is_string() &&
                            !unknownNotificationPlaceholders(QString::fromStdString(text.get<std::string>())).isEmpty())
                            throw refused();
    Json &stored = demo().features->referral.notificationPolicy;
    Json policy = stored;
    if (changes.is_object())
        mergePolicyPatch(policy, changes);
    const auto version = policy.find("version");
    // A policy with no integer version counts as 0 and is stored with version 1.
    const qint64 before =
        version != policy.end() && version->is_number_integer() ? version->get<qint64>() : 0;
    policy["version"] = before + 1;
    // A patch that leaves the policy unreadable is refused, so later reads keep working.
    std::optional<CustomerNotificationPolicyModel> model;
    try {
        model = CustomerNotificationPolicyModel::fromJson(policy);
    } catch (const std::exception &) {
        throw refused();
    }
    // Last step on purpose: a refusal above leaves the stored policy and its version as they were.
    stored = std::move(policy);
    auto written = *model;
    demo().named(written);
    co_return written;
}

} // namespace orv
