#pragma once

#include "money/firm_clock.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/face.h"
#include "api/models/nettings.h"
#include "demo_raw_key.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace orv {

// An amount in a failed expectation reads as the amount, not as the bytes of its number.
inline void PrintTo(const Money &amount, std::ostream *os)
{
    *os << amount.toDecimalString().toStdString();
}

} // namespace orv

namespace orv::test {

// Wednesday 18 March 2026, 10:30 in Tashkent: the day the pinned seed facts belong to.
// The seeded category whose name reads so on an Uzbek screen (the demo keeps the names of its own
// categories coded), or null.
inline const Category *categoryNamed(const FakeData &books, const QString &uzbekName)
{
    for (const Category &c : books.categories)
        if (c.name == uzbekName || (isCodedText(c.name) && readableTextIn(AppLang::Uz, c.name) == uzbekName))
            return &c;
    return nullptr;
}

// What a text the demo keeps coded reads as on an Uzbek screen; a plain text as it stands.
inline QString uz(const QString &text)
{
    return readableTextIn(AppLang::Uz, text);
}

inline QDateTime demoMorning()
{
    return firmMoment(QDate(2026, 3, 18), QTime(10, 30));
}

inline DemoOptions instantOptions(const Clock *clock)
{
    DemoOptions o;
    o.clock = clock;
    o.latency = std::chrono::milliseconds(0);
    return o;
}

// A pending approval request held under an idempotency key, as if a gated write had made it; the
// approvals' own seed runs first so the id does not clash with the seeded requests.
inline qint64 holdApproval(DemoFrame &frame, const QString &key, const QString &kind)
{
    demoCloseSeed(frame);
    DemoApproval a;
    a.id = ++frame.closing.approvalSeq;
    a.kind = kind;
    a.op = kind;
    a.subject = kind;
    a.requestedBy = frame.me().id;
    a.requestedAt = frame.now();
    a.expiresAt = frame.now().addDays(1);
    frame.closing.approvals.push_back(a);
    frame.closing.approvalByKey[frame.ownKey(key)] = a.id;
    return a.id;
}

// Every account's balance is its opening plus the signed amounts of its records.
inline ::testing::AssertionResult booksBalance(const FakeData &ledger)
{
    for (const AccountRef &account : ledger.accountRefs(raw())) {
        Money sum = ledger.openingOf(raw(), account);
        for (const MoneyRecord &r : ledger.records(raw()))
            if (r.account == account)
                sum += r.signedAmount();
        if (sum != ledger.balanceOf(raw(), account))
            return ::testing::AssertionFailure()
                   << account.key().toStdString() << ": balance " << ledger.balanceOf(raw(), account).toStdString()
                   << ", opening plus records " << sum.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The money posted for each document, by kind ("order", "po", "expense", or a supplier document's own kind)
// and id, recomputed from the raw journal and nettings: each standing payment's and refund's allocations,
// document shares and links, and each standing netting's shares. A posted netting without shares is
// listed in `unshared`.
using MoneyBehind = std::map<std::pair<QString, qint64>, Money>;
inline MoneyBehind moneyBehindDocuments(const DemoFrame &frame, std::vector<qint64> *unshared = nullptr)
{
    MoneyBehind behind;
    for (const MoneyRecord &r : frame.ledger.records(raw())) {
        if (r.status != MoneyStatus::Posted)
            continue;
        for (const Allocation &a : r.allocations)
            behind[{QStringLiteral("order"), a.orderId}] += a.amount;
        if (r.links.is_object() && r.links.contains("supplier_docs"))
            for (const DocShare &share : FakeData::sharesOf(r.links.at("supplier_docs")))
                behind[{share.doc, share.id}] += share.amount;
        if (const std::optional<qint64> po = r.link("purchase_order_id"))
            behind[{QStringLiteral("po"), *po}] += r.amount;
        if (const std::optional<qint64> bill = r.link("expense_id"))
            behind[{QStringLiteral("expense"), *bill}] += r.amount;
    }
    // A receipt an accountable advance reports is paid out of the money given on account: the receipt's
    // own amount stands behind the expense it made, while the receipt is not voided.
    for (const DemoAccountable &a : frame.pack.advances)
        for (const AccountableItem &receipt : a.items)
            if (!receipt.voided() && receipt.id)
                for (const FakeExpense &e : frame.ledger.expenses)
                    if (e.accountableReceiptId == receipt.id)
                        behind[{QStringLiteral("expense"), e.id}] += receipt.amount;
    for (const Netting &n : frame.pack.nettings) {
        if (n.isReversal() || n.status != u"posted")
            continue;
        const auto shares = frame.pack.nettingShares.find(n.id);
        if (shares == frame.pack.nettingShares.end()) {
            if (unshared)
                unshared->push_back(n.id);
            continue;
        }
        for (const DocShare &share : shares->second)
            behind[{share.doc, share.id}] += share.amount;
    }
    return behind;
}

inline Money moneyBehind(const MoneyBehind &behind, const char *doc, qint64 id)
{
    const auto it = behind.find({QLatin1String(doc), id});
    return it == behind.end() ? Money() : it->second;
}

// A face check that passes at once with a ticket valid for five minutes on the clock.
inline QCoro::Task<std::optional<FaceTicket>> passingFaceCheck(const Clock *clock)
{
    co_return FaceTicket{QStringLiteral("test-face-ticket"), clock->now().addSecs(300)};
}

// A demo server on a fixed clock that answers at once.
class DemoTest : public ::testing::Test
{
protected:
    explicit DemoTest(QDateTime now = demoMorning())
        : clock(std::move(now))
        , api(instantOptions(&clock))
    {
        passFaceChecks();
    }

    // The app always binds a face check; here it passes at once, so writes behind the face gate run.
    // Tests of the gate install their own check, or none.
    void passFaceChecks()
    {
        const Clock *c = &clock;
        api.setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
    }

    DemoFrame &frame() { return api.frame(); }
    const FakeData &ledger() { return api.frame().ledger; }

    // Signs in with the demo password; the session keeps the token as the live client would.
    LoginResult signIn(const QString &login)
    {
        LoginResult r = awaitTask(api.login(login, QStringLiteral("lark"), QStringLiteral("PC")));
        if (r.token)
            api.setToken(r.token);
        m_auditMark = frame().adminAudit.size();
        return r;
    }

    // What the audit log recorded since the last sign-in or unlock: signing in is itself recorded, so
    // a test of what one action logs reads the rows after it.
    std::vector<AdminAuditRow> audited()
    {
        const auto &all = frame().adminAudit;
        return {all.begin() + qsizetype(std::min(m_auditMark, all.size())), all.end()};
    }

    // Registers this computer for the signed-in user, sets a PIN and unlocks.
    void unlockAs(const QString &login)
    {
        signIn(login);
        const QString uid = QStringLiteral("uid-") + login;
        awaitTask(api.registerDevice(QStringLiteral("x"), uid, QStringLiteral("PC"), QStringLiteral("x")));
        awaitTask(finished(
            api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284719"))));
        const UnlockResult r = awaitTask(api.unlock(uid, QStringLiteral("284719"), std::nullopt));
        ASSERT_EQ(r.outcome, UnlockOutcome::Ok);
        m_auditMark = frame().adminAudit.size();
    }

    FakeClock clock;
    FakeOrvApi api;

private:
    std::size_t m_auditMark = 0;
};

// The error an operation refused with; fails the test when it succeeded.
template<class T> ApiError refusal(QCoro::Task<T> task)
{
    const std::optional<ApiError> e = errorOf(std::move(task));
    EXPECT_TRUE(e.has_value()) << "the operation succeeded";
    return e.value_or(ApiError());
}

inline ApiError refusalOf(QCoro::Task<void> task)
{
    return refusal(finished(std::move(task)));
}

inline QStringList fieldErrors(const ApiError &e, const QString &field)
{
    if (!e.fields)
        return {};
    const QStringList *list = e.fields->find(field);
    return list ? *list : QStringList();
}

} // namespace orv::test
