#include "referral_fixture.h"
#include "screens/notifications/notify_tab.h"
#include "widgets/titled_card.h"

#include <chrono>

namespace notify_busy_test {

using namespace orv;
using namespace orv::test;

class NotifyBusy : public ReferralDemoTest
{
};

// One change of the policy at a time: while a patch runs, every switch rests, an event's switches
// included, and a second change sends nothing; the first change's end frees them all again.
TEST_F(NotifyBusy, AnEventSwitchRestsWhileAChangeRuns)
{
    auto *view = new NotifyPolicyView(services);
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    settle();
    ASSERT_TRUE(view->mayManage());
    ASSERT_FALSE(view->view()->data()->eventCodes.isEmpty());
    const QString event = view->view()->data()->eventCodes.front();
    const auto key = [&event](const char *flag) {
        return QStringLiteral("notify-ev-") + event + u'-' + QString::fromLatin1(flag);
    };

    frame().options.latency = std::chrono::milliseconds(40);
    click(view, key("sms"));
    ASSERT_TRUE(view->isBusy());
    auto *other = view->findChild<LabelledSwitch *>(key("inapp"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isEnabled());
    view->setEventFlag(event, QStringLiteral("inapp"), !other->value());
    view->setChannel(QStringLiteral("sms"), true);
    ASSERT_TRUE(waitUntil(
        [&] { return !view->isBusy() && view->reloadCounter() == 1 && !view->view()->isLoading(); }));
    frame().options.latency = std::chrono::milliseconds(0);
    EXPECT_EQ(api.patches.size(), 1u);
    settle();
    auto *again = view->findChild<LabelledSwitch *>(key("inapp"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEnabled());
}

} // namespace notify_busy_test
