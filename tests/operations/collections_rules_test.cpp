/*
 * Pins down how collection records are worded and checked, using plain values with no window or
 * server. Labels and reminder statuses are read straight from codes and parsed JSON. The log form
 * is followed from its fresh state, through its checks, to the draft turned into the JSON body.
 */
#include "api/models/collections.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/operations/collections_rules.h"

#include <gtest/gtest.h>

namespace collections_rules_test {

using namespace orv;
using namespace orv::collections;

TEST(CollectionLabels, UnknownCodesShowAsSent)
{
    EXPECT_EQ(stageLabel(QString()), QStringLiteral("—"));
    EXPECT_EQ(stageLabel(QStringLiteral("zz_stage")), QStringLiteral("zz_stage"));
    EXPECT_EQ(channelLabel(QStringLiteral("sms")), orv::tr("f2g.coll.channel.sms"));
    EXPECT_EQ(channelLabel(QStringLiteral("pigeon")), QStringLiteral("pigeon"));
    EXPECT_EQ(resultLabel(QStringLiteral("refused")), orv::tr("f2g.coll.result.refused"));
}

TEST(CollectionLabels, ReminderStatusFirstMatchingRow)
{
    // The order of the checks matters where the two fields disagree: delivered true wins over
    // status failed, while delivered false turns sent into undelivered but leaves queued as
    // queued. An unknown status such as later falls through to planned.
    const std::pair<const char *, std::pair<const char *, Tone>> cases[] = {
        {R"({"delivered": true, "status": "failed"})", {"f2g.rem.delivered", Tone::Success}},
        {R"({"status": "delivered"})", {"f2g.rem.delivered", Tone::Success}},
        {R"({"status": "skipped"})", {"f2g.rem.skipped", Tone::Warning}},
        {R"({"delivered": false, "status": "sent"})", {"f2g.rem.undelivered", Tone::Danger}},
        {R"({"status": "sent"})", {"f2g.rem.sent", Tone::Info}},
        {R"({"delivered": false, "status": "queued"})", {"f2g.rem.queued", Tone::Neutral}},
        {R"({"status": "cancelled"})", {"f2g.rem.cancelled", Tone::Neutral}},
        {R"({"status": "later"})", {"f2g.rem.planned", Tone::Neutral}},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(reminderStatus(CollectionReminder::fromJson(Json::parse(json))),
                  std::make_pair(orv::tr(expected.first), expected.second))
            << json;
}

TEST(CollectionLog, ChecksAndTheBodySent)
{
    const CollectionItem item = CollectionItem::fromJson(Json::parse(R"({"id": 4, "overdue_amount": "1500.50"})"));
    const QDate today(2026, 12, 15);
    // The dates count from the day passed in, not from the clock: 15 December plus three days
    // gives the 18th for both.
    LogForm f = LogForm::fresh(item, today);
    EXPECT_EQ(f.promisedDate, QDate(2026, 12, 18));
    EXPECT_EQ(f.nextActionDate, QDate(2026, 12, 18));
    EXPECT_FALSE(f.validate());

    struct Case
    {
        const char *result;
        const char *other;
        const char *amount;
        std::optional<QString> message;
    };
    // Blanks count as no text for other. A promise needs an amount above zero: 0 is refused while
    // 0,01 passes, so a decimal comma is read too. With no_answer the amount may stay empty.
    const Case cases[] = {
        {"other", "   ", "1", orv::tr("f2g.coll.result.required")},
        {"", "", "1", orv::tr("f2g.coll.result.required")},
        {"promised", "", "", orv::tr("f2g.coll.promised.required")},
        {"promised", "", "0", orv::tr("f2g.coll.promised.required")},
        {"promised", "", "0,01", std::nullopt},
        {"no_answer", "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        // A copy per case keeps f as fresh made it, which the body checks below rely on.
        LogForm g = f;
        g.result = QString::fromLatin1(c.result);
        g.otherText = QString::fromLatin1(c.other);
        g.promisedAmountText = QString::fromLatin1(c.amount);
        EXPECT_EQ(g.validate(), c.message) << c.result << "/" << c.amount;
    }

    // Away from "promised" the promise stays in the form but is not sent; the result goes as the label of
    // the language the user works in.
    test::LangGuard lang(AppLang::Ru);
    f.result = QStringLiteral("no_answer");
    f.comment = QStringLiteral("  ");
    const Json body = f.draft().toJson();
    EXPECT_FALSE(body.contains("promised_date"));
    EXPECT_FALSE(body.contains("promised_amount"));
    EXPECT_FALSE(body.contains("comment"));
    EXPECT_FALSE(body.contains("next_action"));
    // The date goes out even though no next action was typed.
    EXPECT_EQ(body["next_action_at"], "2026-12-18");
    EXPECT_EQ(QString::fromStdString(body["result"].get<std::string>()), orv::tr("f2g.coll.result.no_answer"));
    // Nothing is typed again here: 1500.50 is the item's overdue amount, kept through the switch
    // to no_answer and back.
    f.result = QStringLiteral("promised");
    const Json promised = f.draft().toJson();
    EXPECT_EQ(promised["promised_amount"], "1500.50");
    EXPECT_EQ(promised["promised_date"], "2026-12-18");
}

} // namespace collections_rules_test
