/*
 * Wraps the demo server so that tests can see what the referral screens sent and make chosen calls
 * fail. An override logs or counts the call where a test needs that, throws a planted exception if
 * one is set, and otherwise passes the call to FakeOrvApi, so the demo data really changes. A
 * planted exception works once: it is cleared before it is thrown, and the next call of the same
 * kind goes through. Tests plant failures and read the logs through the fixture's api member,
 * after SetUp has signed the user in.
 */
#pragma once

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"
#include "api/write_key_wire.h"
#include "gate.h"
#include "signed_in_demo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace orv::test {

// The demo server with a log of the referral writes and one failure a test can put in front of them.
class ReferralDemoApi final : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;

    // The arguments of one settle call as they arrived. The key is held as its wire text, so a
    // test can compare the keys of two attempts as plain strings.
    struct Settle
    {
        qint64 id = 0;
        QString account;
        QString amount;
        QString comment;
        QString key;
    };
    // Filled on entry, before the gate and the planted failures, so a settle that is still waiting
    // or was refused is in here too.
    std::vector<Settle> settles;
    std::vector<std::pair<qint64, QString>> reviews;
    // Runs parallel to reviews: entry i of both belongs to the same call, so a test that clears
    // one must clear the other. An empty optional means the review was sent without a customer id.
    std::vector<std::optional<qint64>> reviewCustomers;
    std::vector<Json> patches;
    // Counts attempts, not policies made: a create that ends in policyFailure is counted as well.
    int policyCreates = 0;
    int retries = 0;
    // Thrown by the next settle after the demo server booked it (an answer lost on the way back).
    std::exception_ptr settleLostAnswer;
    // Thrown by the next settle instead of booking it.
    std::exception_ptr settleFailure;
    // When set, every settle waits here before the demo server takes it (a slow answer).
    Gate *settleGate = nullptr;
    // These four are thrown instead of calling the demo server, so the reward or policy stays as
    // it was and the same action can be tried again.
    std::exception_ptr approveFailure;
    std::exception_ptr policyFailure;
    std::exception_ptr activateFailure;
    std::exception_ptr patchFailure;

    QCoro::Task<ReferralRewardRow> settleReferralReward(qint64 id, QString accountKey, QString amount,
                                                        QString comment, WriteKey idempotencyKey) override
    {
        // The key is read here because it is moved into the demo server's call further down.
        settles.push_back({id, accountKey, amount, comment, wireText(idempotencyKey)});
        if (settleGate) {
            auto waiting = settleGate->wait();
            co_await std::move(waiting);
        }
        if (settleFailure) {
            // Copied and cleared before the wait below: a second settle that enters during the
            // wait finds no failure and is booked.
            const std::exception_ptr e = settleFailure;
            settleFailure = nullptr;
            // A refusal takes the demo server's delay like an answer does, so with a latency set a
            // test can watch the busy state before the error arrives.
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::settleReferralReward(id, accountKey, amount, comment, std::move(idempotencyKey));
        ReferralRewardRow row = co_await std::move(task);
        if (settleLostAnswer) {
            const std::exception_ptr e = settleLostAnswer;
            settleLostAnswer = nullptr;
            std::rethrow_exception(e);
        }
        co_return row;
    }

    QCoro::Task<ReferralRewardRow> approveReferralReward(qint64 id, qint64 expectedRevision) override
    {
        if (approveFailure) {
            const std::exception_ptr e = approveFailure;
            approveFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::approveReferralReward(id, expectedRevision);
        ReferralRewardRow row = co_await std::move(task);
        co_return row;
    }

    QCoro::Task<ReferralRow> reviewReferral(qint64 id, QString action, std::optional<qint64> customerId,
                                            std::optional<QString> note) override
    {
        reviews.emplace_back(id, action);
        reviewCustomers.push_back(customerId);
        auto task = FakeOrvApi::reviewReferral(id, action, customerId, note);
        ReferralRow row = co_await std::move(task);
        co_return row;
    }

    QCoro::Task<ReferralPolicyModel> createReferralPolicy(ReferralPolicyDraft draft) override
    {
        ++policyCreates;
        if (policyFailure) {
            const std::exception_ptr e = policyFailure;
            policyFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::createReferralPolicy(std::move(draft));
        ReferralPolicyModel p = co_await std::move(task);
        co_return p;
    }

    QCoro::Task<ReferralPolicyModel> activateReferralPolicy(qint64 id) override
    {
        if (activateFailure) {
            const std::exception_ptr e = activateFailure;
            activateFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::activateReferralPolicy(id);
        ReferralPolicyModel p = co_await std::move(task);
        co_return p;
    }

    QCoro::Task<CustomerNotificationPolicyModel> updateCustomerNotificationPolicy(Json changes) override
    {
        // Logged as a copy before anything can throw, so refused changes are counted too; the
        // original is moved on to the demo server below.
        patches.push_back(changes);
        if (patchFailure) {
            const std::exception_ptr e = patchFailure;
            patchFailure = nullptr;
            co_await frame().wait();
            std::rethrow_exception(e);
        }
        auto task = FakeOrvApi::updateCustomerNotificationPolicy(std::move(changes));
        CustomerNotificationPolicyModel p = co_await std::move(task);
        co_return p;
    }

    QCoro::Task<CustomerNotificationRow> retryCustomerNotification(qint64 id) override
    {
        ++retries;
        auto task = FakeOrvApi::retryCustomerNotification(id);
        CustomerNotificationRow row = co_await std::move(task);
        co_return row;
    }
};

// The accountant signed in on the demo server on 18 March 2026 at 10:30, and a window with a page
// stack the referral screens stand in.
class ReferralDemoTest : public SignedInDemoTest<ReferralDemoApi>
{
protected:
    // A fixture that overrides SetUp again must call this one, or its tests run without a
    // signed-in user.
    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }
};

} // namespace orv::test
