// A page offers only what the server accepts. The accountant opens the entry page of every kind of money
// record the demo's books hold, in every state they hold it in (refunded, with a supplier's refund,
// matched to a bank line, reversed, a reversal, half of a transfer, an advance, a shift's difference, in
// a locked month ...), and presses every correction the page offers, each on a fresh page, with valid
// input. Any refusal of the server that is not about what was typed fails: the page offered what the
// server refuses. A storno or an advance's void the server would refuse is shown disabled, with the
// refusal's words.
#include "api/api_error.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/bank_lines.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/list_query.h"
#include "money/firm_clock.h"
#include "write_keys.h"
#include "demo_raw_key.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/money/entry_detail.h"
#include "screens/money/entry_detail_refund.h"
#include "shell/page_stack.h"
#include "signed_in_demo.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "widgets/reason_dialog.h"

#include <QPlainTextEdit>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace offered_accepted_test {

using namespace orv;

namespace {

// The demo server, with every refusal of a correction noted.
class WatchedDemo final : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;

    QStringList refusals;
    // Corrections answered so far, whatever the answer.
    int answered = 0;

    QCoro::Task<MoneyRecord> storno(qint64 id, WriteKey key, QString reason) override
    {
        return watch(QStringLiteral("storno"), FakeOrvApi::storno(id, std::move(key), std::move(reason)));
    }
    QCoro::Task<MoneyRecord> refund(RefundDraft draft, WriteKey key) override
    {
        return watch(QStringLiteral("refund"), FakeOrvApi::refund(std::move(draft), std::move(key)));
    }
    QCoro::Task<Advance> voidAdvance(qint64 id, WriteKey key, QString reason) override
    {
        return watch(QStringLiteral("void advance"), FakeOrvApi::voidAdvance(id, std::move(key), std::move(reason)));
    }
    QCoro::Task<MoneyRecord> setMethod(qint64 id, PayMethod method) override
    {
        return watch(QStringLiteral("set method"), FakeOrvApi::setMethod(id, method));
    }
    QCoro::Task<Json> requestEntryChange(QString action, qint64 entryId, QString entityType,
                                         std::optional<Json> payload, QString reason) override
    {
        return watch(QStringLiteral("request ") + action,
                     FakeOrvApi::requestEntryChange(action, entryId, std::move(entityType), std::move(payload),
                                                    std::move(reason)));
    }

private:
    template<class T> QCoro::Task<T> watch(QString what, QCoro::Task<T> task)
    {
        try {
            T value = co_await std::move(task);
            ++answered;
            co_return value;
        } catch (const PendingApproval &) {
            ++answered;
            throw;
        } catch (const PendingPhoneConfirm &) {
            ++answered;
            throw;
        } catch (const ApiError &e) {
            ++answered;
            refusals << what + QStringLiteral(": ") + e.code;
            throw;
        }
    }
};

// The corrections a page may offer, by their buttons, in the order they are pressed: what leaves the
// record standing first, the reversals last.
const QStringList &actionKeys()
{
    static const QStringList keys{QStringLiteral("set-method-cash"), QStringLiteral("ec-ask-edit"),
                                  QStringLiteral("ec-ask-delete"),   QStringLiteral("money-refund"),
                                  QStringLiteral("advance-void"),    QStringLiteral("money-storno")};
    return keys;
}

class OfferedIsAccepted : public test::SignedInDemoTest<WatchedDemo>
{
protected:
    OfferedIsAccepted()
        : SignedInDemoTest(AppLang::Uz)
    {}

    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
        stack->setRoot(new QWidget);
        window.show();
        settle();
    }

    MoneyDetailScreen *open(qint64 id)
    {
        auto *page = new MoneyDetailScreen(services, id);
        spawn(pushPageRaw(stack->root(), QStringLiteral("detail"), page), "open an entry page");
        EXPECT_TRUE(waitUntil([&] { return page->record() != nullptr; })) << "record " << id;
        settle();
        return page;
    }

    void close(MoneyDetailScreen *page)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        settle();
        stack->popPage(page, QVariant());
        settle();
    }

    static Btn *offered(QWidget *page, const QString &key)
    {
        auto *b = page->findChild<Btn *>(key);
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    }

    // Presses `key` on the page and answers what it asks with valid input; false when it never ended.
    bool press(MoneyDetailScreen *page, const QString &key)
    {
        const int before = api.answered;
        offered(page, key)->click();
        settle();
        if (key == u"money-storno" || key == u"advance-void") {
            ReasonDialog *d = waitDialog<ReasonDialog>();
            if (!d)
                return false;
            d->field()->setPlainText(QStringLiteral("Xato kiritilgan yozuv"));
            d->findChild<Btn *>(QStringLiteral("dialog-confirm"))->click();
        } else if (key == u"money-refund") {
            RefundDialog *d = waitDialog<RefundDialog>();
            if (!d)
                return false;
            // A part of the payment: a refund of what is left is the user's to size.
            if (auto *amount = d->findChild<MoneyField *>(QStringLiteral("refund-amount")))
                amount->setText(QStringLiteral("1000"));
            d->findChild<QPlainTextEdit *>(QStringLiteral("refund-reason"))
                ->setPlainText(QStringLiteral("Mijozga pul qaytarildi"));
            d->findChild<Btn *>(QStringLiteral("refund-go"))->click();
        } else if (key.startsWith(u"ec-ask")) {
            settle();
            auto *reason = page->findChild<QPlainTextEdit *>(QStringLiteral("ec-reason"));
            if (!reason)
                return false;
            reason->setPlainText(QStringLiteral("Xato kiritilgan"));
            page->findChild<Btn *>(QStringLiteral("ec-send"))->click();
        }
        return waitUntil([&] {
            if (api.answered == before || page->isBusy())
                return false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<RefundDialog *>(w); d && d->isVisible() && d->isBusy())
                    return false;
            return true;
        });
    }

    // What tells one state of a record from another on its page.
    static QString stateOf(const MoneyRecord &r)
    {
        QStringList links;
        for (auto it = r.links.begin(); it != r.links.end(); ++it)
            links << QString::fromStdString(it.key());
        links.sort();
        return QStringList{code(r.operationType), code(r.status), code(r.method), r.source,
                           r.stornoBlocked.value_or(QString()), r.voidBlocked.value_or(QString()),
                           links.join(u','),
                           r.change ? QStringLiteral("decided") : QString(),
                           r.changeRequest ? QStringLiteral("asked") : QString(),
                           r.cashShiftId ? QStringLiteral("shift") : QString(),
                           r.reversal ? QStringLiteral("reversed-by") : QString()}
            .join(u'|');
    }
};

} // namespace

TEST_F(OfferedIsAccepted, EveryCorrectionAnEntryPageOffersIsTakenByTheServer)
{
    // The states a bookkeeper's day brings that the seed alone does not: a customer payment partly
    // refunded, a supplier payment the supplier paid part of back, and statement lines matched.
    int keys = 0;
    const auto key = [&keys] { return testWriteKey(QStringLiteral("offered-%1").arg(++keys)); };
    const FakeData &books = api.frame().ledger;
    std::optional<MoneyRecord> customerPayment;
    std::optional<MoneyRecord> supplierPayment;
    for (const MoneyRecord &r : books.records(test::raw())) {
        if (r.status != MoneyStatus::Posted || r.amount < Money::som(10000))
            continue;
        if (!customerPayment && r.operationType == OperationType::CustomerIn && r.counterparty &&
            r.account.type == AccountType::Bank)
            customerPayment = r;
        if (!supplierPayment && r.operationType == OperationType::SupplierOut && r.counterparty &&
            r.account.type == AccountType::Bank)
            supplierPayment = r;
    }
    ASSERT_TRUE(customerPayment && supplierPayment);
    RefundDraft refund;
    refund.paymentId = customerPayment->id;
    refund.amount = Money::som(1000);
    refund.account = customerPayment->account;
    refund.date = firmDay(clock.now());
    refund.reason = QStringLiteral("Mijozga qisman qaytarildi");
    test::awaitTask(api.refund(refund, key()));
    MoneyDraft takeBack;
    takeBack.operationType = OperationType::SupplierRefundIn;
    takeBack.account = supplierPayment->account;
    takeBack.method = PayMethod::Bank;
    takeBack.amount = Money::som(1000);
    takeBack.date = firmDay(clock.now());
    takeBack.supplierId = supplierPayment->counterparty->id;
    takeBack.comment = QStringLiteral("Taʼminotchi qaytardi");
    test::awaitTask(api.createMoney(takeBack, key()));
    // The records put in those states, visited whatever the server says of them.
    std::map<QString, qint64> made{{QStringLiteral("refunded"), customerPayment->id},
                                   {QStringLiteral("supplier refunded"), supplierPayment->id}};
    int matched = 0;
    for (const BankLine &line : test::awaitTask(api.bankLines(ListQuery())).rows) {
        if (line.status != BankLineStatus::Unmatched || matched >= 2)
            continue;
        for (const MatchSuggestion &s : test::awaitTask(api.bankLineSuggestions(line.id))) {
            if (s.type != u"payment" || !s.amount || *s.amount != line.amount)
                continue;
            try {
                test::awaitTask(api.matchBankLine(line.id, {MatchPart{s.id, *s.amount}}, key(), line.version));
                made.emplace(QStringLiteral("matched %1").arg(++matched), s.id);
            } catch (const ApiError &) {
            }
            break;
        }
    }
    EXPECT_GT(matched, 0) << "no statement line could be matched";

    // One record of every state the books hold, as the server shows it.
    std::map<QString, qint64> states;
    for (const MoneyRecord &r : api.frame().ledger.records(test::raw())) {
        // A record the accountant does not reach has no page of theirs.
        try {
            const MoneyRecord shown = test::awaitTask(api.moneyDetail(r.id));
            states.emplace(stateOf(shown), r.id);
        } catch (const ApiError &) {
        }
    }
    ASSERT_GT(states.size(), 10u);
    for (const auto &[state, id] : made)
        states.emplace(state, id);

    std::set<QString> blockedSeen;
    std::set<QString> voidBlockedSeen;
    int pressed = 0;
    for (const auto &[state, id] : states) {
        SCOPED_TRACE(QStringLiteral("record %1 (%2)").arg(id).arg(state).toStdString());
        MoneyDetailScreen *page = open(id);
        ASSERT_NE(page->record(), nullptr);
        QStringList offers;
        for (const QString &key : actionKeys())
            if (offered(page, key))
                offers << key;
        // A storno not offered for the record's state says why, in the refusal's words.
        if (const std::optional<QString> blocked = page->record()->stornoBlocked) {
            blockedSeen.insert(*blocked);
            EXPECT_FALSE(offers.contains(QStringLiteral("money-storno")));
            if (auto *storno = page->findChild<Btn *>(QStringLiteral("money-storno"))) {
                auto *why = page->findChild<InfoBanner *>(QStringLiteral("money-storno-blocked"));
                ASSERT_NE(why, nullptr);
                EXPECT_TRUE(why->isVisible());
                EXPECT_EQ(why->text(), errorDisplayText(ApiError(*blocked, QString(), 409)));
                EXPECT_FALSE(storno->isEnabled());
            }
        }
        // So does a void of the advance the entry paid out.
        if (const std::optional<QString> blocked = page->record()->voidBlocked) {
            voidBlockedSeen.insert(*blocked);
            EXPECT_FALSE(offers.contains(QStringLiteral("advance-void")));
            auto *voiding = page->findChild<Btn *>(QStringLiteral("advance-void"));
            ASSERT_NE(voiding, nullptr);
            auto *why = page->findChild<InfoBanner *>(QStringLiteral("money-void-blocked"));
            ASSERT_NE(why, nullptr);
            EXPECT_TRUE(why->isVisible());
            EXPECT_EQ(why->text(), errorDisplayText(ApiError(*blocked, QString(), 409)));
            EXPECT_FALSE(voiding->isEnabled());
        }
        close(page);
        // Each offer on a page of its own, as the record stands after the ones before.
        for (const QString &key : offers) {
            SCOPED_TRACE(key.toStdString());
            MoneyDetailScreen *fresh = open(id);
            if (!offered(fresh, key)) {
                close(fresh);
                continue;
            }
            api.refusals.clear();
            ASSERT_TRUE(press(fresh, key));
            ++pressed;
            EXPECT_TRUE(api.refusals.isEmpty()) << "offered, then refused: " << api.refusals.join(u';').toStdString();
            close(fresh);
        }
    }
    EXPECT_GT(pressed, 0);
    // The states the page must not offer a storno in are among those the books hold.
    for (const char *code : {"HAS_REFUNDS", "HAS_SUPPLIER_REFUNDS", "BANK_MATCH_BLOCKS_STORNO"})
        EXPECT_TRUE(blockedSeen.count(QString::fromLatin1(code))) << code << " is not among the seeded states";
    // An advance already withheld from a salary is among them too, and the page does not offer its void.
    EXPECT_TRUE(voidBlockedSeen.count(QStringLiteral("ADVANCE_DEDUCTED"))) << "no advance withheld from a salary";
}

} // namespace offered_accepted_test
