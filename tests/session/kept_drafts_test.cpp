// The signed-in user's kept drafts (a form's input the window kept, a saved draft) outlive a lock and
// a sign-out; one that was taken back into its form or booked is never offered again, also when the
// kept ones could not be read at the time it went.
#include "session_rig.h"

#include <gtest/gtest.h>

namespace kept_drafts_test {

using namespace orv;

namespace {

using test::ScriptedOrvApi;
using test::SessionRig;

const QString kPin = QStringLiteral("258013");
const QString kKey = QStringLiteral("kept.expense.create");

struct DraftsRig : SessionRig
{
    DraftsRig()
    {
        store.failWhen = [this](const QString &op, const QString &key) {
            return readsFail && op == u"read" && key.startsWith(QStringLiteral("orv.drafts."));
        };
    }

    qint64 userId() const { return ScriptedOrvApi::defaultUser().id; }
    std::optional<Json> keptInStore() const
    {
        const auto text = stored(qPrintable(SessionController::draftsStoreKey(userId())));
        if (!text)
            return std::nullopt;
        return Json::parse(text->toStdString(), nullptr, false);
    }
    void lockAndUnlock()
    {
        session.lock();
        drain();
        run(session.unlock(kPin));
    }

    bool readsFail = false;
};

} // namespace

// The kept drafts could not be read at the unlock; meanwhile the form took its kept input back and
// booked it. When they read again (the next unlock, the next sign-in), that input is not offered: it
// would be booked a second time.
TEST(KeptDrafts, ADraftRemovedWhileTheyCouldNotBeReadIsNotOfferedAgain)
{
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "after a sign-out" : "after the next unlock");
        DraftsRig rig;
        rig.readsFail = true;
        rig.unlockNow();
        ASSERT_FALSE(rig.session.draftsLoaded());
        // The lock kept a form's input: in the draft store, and in the kept ones.
        rig.readsFail = false;
        rig.session.keepDraft(rig.userId(), kKey, Json{{"amount", "215 000"}});
        rig.drain();
        ASSERT_TRUE(rig.keptInStore() && rig.keptInStore()->contains(kKey.toStdString()));
        rig.readsFail = true;
        rig.lockAndUnlock();
        ASSERT_FALSE(rig.session.draftsLoaded());
        ASSERT_TRUE(rig.session.drafts().peek(kKey).has_value());

        // Restore, then the post: the kept input is gone from the form's store.
        rig.session.drafts().remove(kKey);
        rig.drain();

        rig.readsFail = false;
        if (signOut) {
            rig.session.logout();
            rig.drain();
            rig.run(rig.session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass")));
            rig.run(rig.session.unlock(kPin));
        } else {
            rig.lockAndUnlock();
        }
        rig.drain();
        ASSERT_TRUE(rig.session.draftsLoaded());
        EXPECT_FALSE(rig.session.drafts().peek(kKey).has_value()) << "a booked form's input is offered again";
        const std::optional<Json> kept = rig.keptInStore();
        EXPECT_TRUE(!kept || !kept->contains(kKey.toStdString())) << "the kept drafts still hold it";
    }
}

// The kept drafts were not read at the unlock, but the store answers when the input is taken back: the
// removal reaches the kept ones at once, so a restart of the program does not offer it either.
TEST(KeptDrafts, ARemovalReachesTheKeptOnesBeforeTheyWereRead)
{
    DraftsRig rig;
    rig.readsFail = true;
    rig.unlockNow();
    rig.readsFail = false;
    rig.session.keepDraft(rig.userId(), kKey, Json{{"amount", "215 000"}});
    rig.session.keepDraft(rig.userId(), QStringLiteral("kept.transfer"), Json{{"amount", "9"}});
    rig.drain();
    ASSERT_FALSE(rig.session.draftsLoaded());
    rig.session.drafts().remove(kKey);
    rig.drain();
    const std::optional<Json> kept = rig.keptInStore();
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->contains(kKey.toStdString()));
    EXPECT_TRUE(kept->contains("kept.transfer")) << "another kept input went with it";
}

// A draft kept again after a removal is newer than the removal: it is offered.
TEST(KeptDrafts, InputKeptAgainAfterARemovalIsOffered)
{
    DraftsRig rig;
    rig.readsFail = true;
    rig.unlockNow();
    rig.session.drafts().put(kKey, Json{{"amount", "1"}});
    rig.session.drafts().remove(kKey);
    rig.drain();
    rig.readsFail = false;
    rig.session.keepDraft(rig.userId(), kKey, Json{{"amount", "2"}});
    rig.drain();
    rig.session.logout();
    rig.drain();
    rig.run(rig.session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass")));
    rig.run(rig.session.unlock(kPin));
    rig.drain();
    ASSERT_TRUE(rig.session.draftsLoaded());
    const std::optional<Json> offered = rig.session.drafts().peek(kKey);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->value("amount", std::string()), "2");
}

} // namespace kept_drafts_test
