/*
 * Lets a program make its money writes over a real connection while the demo's books stay the
 * single place where they take effect. A keyed override hands `routed` two closures over the same
 * arguments: one runs the base class's operation, the other sends the write through `wire`.
 * `routed` registers the first with `server` under the key's text, starts the second, and once the
 * client is answered looks up what the server booked. Draft calls work on a list held here, and
 * keyless writes take their faults straight from the server's plan, so neither crosses a socket.
 * `server` and `wire` must both be set before the first keyed write.
 */
#pragma once

// The API object the program under test talks to: the demo server for everything it reads and for the
// session, and, for every keyed write of the money, pay, pack, referral, supplier and opening-balance
// families, the live client over real sockets to the model's server, which books the write by running
// the same demo operation. Keyless writes run on the demo behind the same network plan.
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/http/http_orv_api.h"
#include "api/models/accountable_advances.h"
#include "api/models/capabilities.h"
#include "api/models/cash_handovers.h"
#include "api/models/cashier.h"
#include "api/models/collections.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/installments.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "ledger_server.h"
#include "write_keys.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace exactly_once_test {

// The bookers registered with the server capture `this`, and the server stores copies of them with
// the writes it keeps or delays. This object must therefore outlive any later `release`, `heal` or
// tick that may still run one of them, even when the call that sent the write has long ended.
class ModelApi final : public FakeOrvApi
{
public:
    explicit ModelApi(DemoOptions options)
        : FakeOrvApi(std::move(options))
    {}

    // The model's server, and the live client of the program that runs now.
    LedgerServer *server = nullptr;
    // Neither pointer is owned here, and both are dereferenced without a null check. `routed`
    // reads them once, when a write starts, so pointing them elsewhere affects the writes started
    // afterwards and not those already under way.
    HttpOrvApi *wire = nullptr;

    // Rights the demo grants everyone in the model, reported in the capabilities too.
    QStringList extraPermissions;

    // Only the report is widened here: the extra rights are appended to whatever the demo returns,
    // with no check for duplicates, so a right the demo already lists would appear twice.
    // `extraPermissions` is read after the wait, so its value at that moment counts.
    QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) override
    {
        auto asking = FakeOrvApi::capabilities(std::move(deviceUid));
        Capabilities caps = co_await std::move(asking);
        caps.permissions.append(extraPermissions);
        co_return caps;
    }

    // Asked through the live client because the state of a delayed or kept write lives in the
    // model's server and not in the demo. The lookup is thus a request like the others: it can
    // meet a planned fault, and it moves the server's counters on.
    QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) override
    {
        return wire->commandStatus(std::move(idempotencyKey));
    }

    // A write the server keeps until the owner's phone confirms it: its page polls the server.
    QCoro::Task<OutflowConfirmation> outflowConfirmation(qint64 id) override
    {
        // The pointer is copied before the wait, so the code after it uses nothing of this object.
        // Each call counts as a poll and changes the server: with `phonePolls` at 2, the first two
        // answers are "pending" and the third books the write and says "approved". Polls come here
        // directly, so they use up no planned fault.
        LedgerServer *ledger = server;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return OutflowConfirmation::fromJson(ledger->confirmation(id));
    }

    // The money form's drafts, kept by the server apart from the books, as the wire has them: a post
    // consumes none, and only the form's deletion after a post retires one. `loseDeletions` loses every
    // deletion (the request never reaches the server), so a posted draft stays with its spent key.
    bool loseDeletions = false;
    // Kept in order of creation, since new drafts go to the back and deletion preserves the order
    // of the rest. The ledger's `heal` and fault plan do not touch this list.
    std::vector<DraftInfo> keptDrafts;

    // Both arguments are ignored: nothing filters or slices the list, so the caller gets every
    // kept draft whatever it asked for.
    QCoro::Task<Paged<DraftInfo>> drafts(QString, int) override
    {
        // A zero sleep still suspends until the event loop turns, so the caller first gets an
        // unfinished task, as with a real request. The list is read after that, so a draft saved
        // or deleted in the meantime is reflected in the answer.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return Paged<DraftInfo>(keptDrafts, 1, 50, qint64(keptDrafts.size()));
    }
    // Gives a copy, so later saves do not change what the caller holds. An id that was deleted or
    // never existed ends in NOT_FOUND.
    QCoro::Task<DraftInfo> draft(QString id) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        for (const DraftInfo &d : keptDrafts)
            if (d.id == id)
                co_return DraftInfo(d);
        throw ApiError(QStringLiteral("NOT_FOUND"), QString(), 404);
    }
    // Stores the draft directly, without `routed`: no booker is registered and nothing is added to
    // the server's bookings, because saving a draft moves no money.
    QCoro::Task<DraftInfo> createDraft(std::optional<Money> amount, WriteKey key, QString kind, Json payload,
                                       QString title) override
    {
        const QString k = wireText(key);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        DraftInfo d;
        // The counter is raised before use and is not lowered by a deletion, so ids are not
        // reused: after md-1 and md-2, deleting md-2 and creating another gives md-3.
        d.id = QStringLiteral("md-%1").arg(++m_draftIds);
        d.kind = kind;
        d.title = title;
        d.amount = amount;
        // The starting point for the check in `updateDraft`: the first update has to name version
        // 1.
        d.version = 1;
        // The draft remembers the key it was saved with, so a form reopened from it can go on
        // under the same key instead of starting a second write.
        d.idempotencyKey = draftKeyFromWire(k);
        d.payload = std::move(payload);
        keptDrafts.push_back(d);
        co_return d;
    }
    // Saves over a draft only if the caller saw its latest version. The loop runs after the wait
    // and does not suspend again, so the reference into the vector stays valid while the fields
    // are changed.
    QCoro::Task<DraftInfo> updateDraft(QString id, std::optional<Money> amount, WriteKey key, Json payload,
                                       QString title, qint64 version) override
    {
        const QString k = wireText(key);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        for (DraftInfo &d : keptDrafts) {
            if (d.id != id)
                continue;
            // Checked before any field is assigned, so a refused save leaves the draft as it was.
            // Two saves that both name version 1: the first makes it 2, the second gets
            // STALE_OBJECT.
            if (d.version != version)
                throw ApiError(QStringLiteral("STALE_OBJECT"), QString(), 409);
            d.title = title;
            // An absent amount means "keep the old one", unlike the title and the payload, which
            // are replaced each time. The kind is not a parameter and stays as created.
            if (amount)
                d.amount = amount;
            d.version = version + 1;
            // The key of the latest save replaces the earlier one, so the draft holds one key at a
            // time.
            d.idempotencyKey = draftKeyFromWire(k);
            d.payload = std::move(payload);
            co_return DraftInfo(d);
        }
        throw ApiError(QStringLiteral("NOT_FOUND"), QString(), 404);
    }
    // The version argument is ignored, and an unknown id is no error: nothing is erased and the
    // call succeeds, so deleting twice is harmless.
    QCoro::Task<void> deleteDraft(QString id, std::optional<qint64>) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Thrown before the erase, so the draft survives. Status 0 with NETWORK is the same error
        // `keyless` raises for a broken connection.
        if (loseDeletions)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
        std::erase_if(keptDrafts, [&id](const DraftInfo &d) { return d.id == id; });
    }

    // Money.
    QCoro::Task<MoneyRecord> createMoney(MoneyDraft draft, WriteKey key) override
    {
        // The pattern of all the routed overrides. The closures capture by value because they
        // outlive this call: the server may run the first one many requests later, when a slow or
        // kept write is finished. Both rebuild their key from the same text that the booking is
        // filed under, so the request and the lookup agree. The base class is named explicitly, as
        // an unqualified call would come back to this override and route itself again.
        return routed<MoneyRecord>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::createMoney(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.createMoney(draft, testWriteKey(k)); });
    }
    QCoro::Task<MoneyRecord> ownerMoney(OwnerMoneyDraft draft, WriteKey key) override
    {
        return routed<MoneyRecord>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::ownerMoney(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.ownerMoney(draft, testWriteKey(k)); });
    }
    QCoro::Task<void> transfer(TransferDraft draft, WriteKey key) override
    {
        // With no result to fetch, the booking holds just the `true` that `intoOutcome` stores for
        // a void task, and `routed` checks that a booking exists.
        return routed<void>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::transfer(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.transfer(draft, testWriteKey(k)); });
    }
    QCoro::Task<MoneyRecord> refund(RefundDraft draft, WriteKey key) override
    {
        return routed<MoneyRecord>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::refund(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.refund(draft, testWriteKey(k)); });
    }
    QCoro::Task<MoneyRecord> storno(qint64 id, WriteKey key, QString reason) override
    {
        return routed<MoneyRecord>(
            wireText(key),
            [this, id, k = wireText(key), reason] { return FakeOrvApi::storno(id, testWriteKey(k), reason); },
            [id, k = wireText(key), reason](HttpOrvApi &w) { return w.storno(id, testWriteKey(k), reason); });
    }
    QCoro::Task<Shift> approveShiftDiff(qint64 shiftId, std::optional<QString> comment, WriteKey key) override
    {
        // An absent comment is passed on as absent to both sides, so the demo and the wire see the
        // same request.
        return routed<Shift>(
            wireText(key),
            [this, shiftId, comment, k = wireText(key)] {
                return FakeOrvApi::approveShiftDiff(shiftId, comment, testWriteKey(k));
            },
            [shiftId, comment, k = wireText(key)](HttpOrvApi &w) {
                return w.approveShiftDiff(shiftId, comment, testWriteKey(k));
            });
    }
    QCoro::Task<Expense> createExpense(ExpenseDraft draft, WriteKey key) override
    {
        return routed<Expense>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::createExpense(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.createExpense(draft, testWriteKey(k)); });
    }
    QCoro::Task<MoneyRecord> payExpense(qint64 id, PayDraft draft, WriteKey key) override
    {
        return routed<MoneyRecord>(
            wireText(key),
            [this, id, draft, k = wireText(key)] {
                return FakeOrvApi::payExpense(id, draft, testWriteKey(k));
            },
            [id, draft, k = wireText(key)](HttpOrvApi &w) {
                return w.payExpense(id, draft, testWriteKey(k));
            });
    }

    // Pay.
    QCoro::Task<PayrollRow> paySalary(qint64 salaryId, PayDraft draft, WriteKey key) override
    {
        // The salary's id and the draft are both part of the request. Paying another salary, or
        // another amount, needs a new key: the server refuses a known key that arrives with a
        // different path or body.
        return routed<PayrollRow>(
            wireText(key),
            [this, salaryId, draft, k = wireText(key)] {
                return FakeOrvApi::paySalary(salaryId, draft, testWriteKey(k));
            },
            [salaryId, draft, k = wireText(key)](HttpOrvApi &w) {
                return w.paySalary(salaryId, draft, testWriteKey(k));
            });
    }
    QCoro::Task<PayBatchResult> payBatch(int year, int month, AccountRef account, QDate date,
                                         std::optional<PayMethod> method, std::vector<PayBatchLine> items,
                                         bool preview, WriteKey key) override
    {
        // One key covers the whole batch, so all its lines are booked or refused as a single
        // write. `preview` is passed through without a special case: a preview is registered, sent
        // and listed among the bookings like a payment.
        return routed<PayBatchResult>(
            wireText(key),
            [this, year, month, account, date, method, items, preview, k = wireText(key)] {
                return FakeOrvApi::payBatch(year, month, account, date, method, items, preview, testWriteKey(k));
            },
            [year, month, account, date, method, items, preview, k = wireText(key)](HttpOrvApi &w) {
                return w.payBatch(year, month, account, date, method, items, preview, testWriteKey(k));
            });
    }
    QCoro::Task<Advance> giveAdvance(AdvanceDraft draft, WriteKey key) override
    {
        return routed<Advance>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::giveAdvance(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.giveAdvance(draft, testWriteKey(k)); });
    }
    QCoro::Task<Advance> returnAdvance(qint64 advanceId, PayDraft draft, WriteKey key) override
    {
        return routed<Advance>(
            wireText(key),
            [this, advanceId, draft, k = wireText(key)] {
                return FakeOrvApi::returnAdvance(advanceId, draft, testWriteKey(k));
            },
            [advanceId, draft, k = wireText(key)](HttpOrvApi &w) {
                return w.returnAdvance(advanceId, draft, testWriteKey(k));
            });
    }
    QCoro::Task<Advance> voidAdvance(qint64 advanceId, WriteKey key, QString reason) override
    {
        // The void is a write of its own with its own key. Reusing the key the advance was given
        // under would be answered as a payload mismatch.
        return routed<Advance>(
            wireText(key),
            [this, advanceId, k = wireText(key), reason] {
                return FakeOrvApi::voidAdvance(advanceId, testWriteKey(k), reason);
            },
            [advanceId, k = wireText(key), reason](HttpOrvApi &w) {
                return w.voidAdvance(advanceId, testWriteKey(k), reason);
            });
    }

    // The pack: accountable advances, handovers, templates, instalments, nettings, acts.
    QCoro::Task<AccountableAdvance> giveAccountable(AccountableDraft draft, WriteKey key) override
    {
        return routed<AccountableAdvance>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::giveAccountable(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.giveAccountable(draft, testWriteKey(k)); });
    }
    QCoro::Task<AccountableAdvance> returnAccountable(qint64 id, AccountRef account, Money amount,
                                                      WriteKey key) override
    {
        return routed<AccountableAdvance>(
            wireText(key),
            [this, id, account, amount, k = wireText(key)] {
                return FakeOrvApi::returnAccountable(id, account, amount, testWriteKey(k));
            },
            [id, account, amount, k = wireText(key)](HttpOrvApi &w) {
                return w.returnAccountable(id, account, amount, testWriteKey(k));
            });
    }
    QCoro::Task<CashHandover> createHandover(HandoverDraft draft, WriteKey key) override
    {
        return routed<CashHandover>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::createHandover(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.createHandover(draft, testWriteKey(k)); });
    }
    QCoro::Task<CashHandover> acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount, WriteKey key) override
    {
        // Accepting is keyed separately from `createHandover`, so each of the two steps can be
        // lost, repeated or delayed without affecting how the other is booked.
        return routed<CashHandover>(
            wireText(key),
            [this, id, cashboxId, countedAmount, k = wireText(key)] {
                return FakeOrvApi::acceptHandover(id, cashboxId, countedAmount, testWriteKey(k));
            },
            [id, cashboxId, countedAmount, k = wireText(key)](HttpOrvApi &w) {
                return w.acceptHandover(id, cashboxId, countedAmount, testWriteKey(k));
            });
    }
    QCoro::Task<ExpenseTemplate> createExpenseTemplate(ExpenseTemplateDraft draft, WriteKey key) override
    {
        return routed<ExpenseTemplate>(
            wireText(key),
            [this, draft, k = wireText(key)] {
                return FakeOrvApi::createExpenseTemplate(draft, testWriteKey(k));
            },
            [draft, k = wireText(key)](HttpOrvApi &w) {
                return w.createExpenseTemplate(draft, testWriteKey(k));
            });
    }
    QCoro::Task<ExpenseTemplate> updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft, WriteKey key) override
    {
        return routed<ExpenseTemplate>(
            wireText(key),
            [this, id, draft, k = wireText(key)] {
                return FakeOrvApi::updateExpenseTemplate(id, draft, testWriteKey(k));
            },
            [id, draft, k = wireText(key)](HttpOrvApi &w) {
                return w.updateExpenseTemplate(id, draft, testWriteKey(k));
            });
    }
    QCoro::Task<InstallmentPlan> saveInstallments(qint64 orderId, WriteKey key, std::vector<InstallmentDue> items,
                                                  QString reason) override
    {
        // The list is copied into both closures, so the plan that the demo books later is the one
        // that was sent, whatever the caller does with its own vector.
        return routed<InstallmentPlan>(
            wireText(key),
            [this, orderId, k = wireText(key), items, reason] {
                return FakeOrvApi::saveInstallments(orderId, testWriteKey(k), items, reason);
            },
            [orderId, k = wireText(key), items, reason](HttpOrvApi &w) {
                return w.saveInstallments(orderId, testWriteKey(k), items, reason);
            });
    }
    QCoro::Task<Netting> createNetting(NettingDraft draft, WriteKey key) override
    {
        return routed<Netting>(
            wireText(key),
            [this, draft, k = wireText(key)] { return FakeOrvApi::createNetting(draft, testWriteKey(k)); },
            [draft, k = wireText(key)](HttpOrvApi &w) { return w.createNetting(draft, testWriteKey(k)); });
    }
    QCoro::Task<ReconAct> createReconAct(QDate from, qint64 counterpartyId, WriteKey key, QDate to,
                                         QString counterpartyType) override
    {
        return routed<ReconAct>(
            wireText(key),
            [this, from, counterpartyId, k = wireText(key), to, counterpartyType] {
                return FakeOrvApi::createReconAct(from, counterpartyId, testWriteKey(k), to, counterpartyType);
            },
            [from, counterpartyId, k = wireText(key), to, counterpartyType](HttpOrvApi &w) {
                return w.createReconAct(from, counterpartyId, testWriteKey(k), to, counterpartyType);
            });
    }

    // Referral payout, the cashier's card transfer, a supplier that books, the opening balance.
    QCoro::Task<ReferralRewardRow> settleReferralReward(qint64 id, QString accountKey, QString amount,
                                                        QString comment, WriteKey key) override
    {
        return routed<ReferralRewardRow>(
            wireText(key),
            [this, id, accountKey, amount, comment, k = wireText(key)] {
                return FakeOrvApi::settleReferralReward(id, accountKey, amount, comment, testWriteKey(k));
            },
            [id, accountKey, amount, comment, k = wireText(key)](HttpOrvApi &w) {
                return w.settleReferralReward(id, accountKey, amount, comment, testWriteKey(k));
            });
    }
    QCoro::Task<CashierSendOutcome> sendCashierTransfer(CashierTransferDraft draft, WriteKey key) override
    {
        // `routed` has a separate branch for this result type: a transfer waiting for the phone
        // returns normally as `AwaitingPhone`, and the program then follows it through
        // `outflowConfirmation`.
        return routed<CashierSendOutcome>(
            wireText(key),
            [this, draft, k = wireText(key)] {
                return FakeOrvApi::sendCashierTransfer(draft, testWriteKey(k));
            },
            [draft, k = wireText(key)](HttpOrvApi &w) {
                return w.sendCashierTransfer(draft, testWriteKey(k));
            });
    }
    QCoro::Task<Counterparty> createSupplierKeyed(SupplierDraft draft, WriteKey key) override
    {
        return routed<Counterparty>(
            wireText(key),
            [this, draft, k = wireText(key)] {
                return FakeOrvApi::createSupplierKeyed(draft, testWriteKey(k));
            },
            [draft, k = wireText(key)](HttpOrvApi &w) {
                return w.createSupplierKeyed(draft, testWriteKey(k));
            });
    }
    QCoro::Task<OpeningDoc> saveOpening(QDate asOf, WriteKey key, QList<OpeningLineInput> lines,
                                        QString note) override
    {
        return routed<OpeningDoc>(
            wireText(key),
            [this, asOf, k = wireText(key), lines, note] {
                return FakeOrvApi::saveOpening(asOf, testWriteKey(k), lines, note);
            },
            [asOf, k = wireText(key), lines, note](HttpOrvApi &w) {
                return w.saveOpening(asOf, testWriteKey(k), lines, note);
            });
    }

    QCoro::Task<qint64> sendSalarySettingsRequest(qint64 employeeId, SalaryType salaryType, DecimalNumber value,
                                                  WriteKey key) override
    {
        // The number returned is the one the demo produced when the server ran the operation,
        // taken from the booking and not from the answer on the wire.
        return routed<qint64>(
            wireText(key),
            [this, employeeId, salaryType, value, k = wireText(key)] {
                return FakeOrvApi::sendSalarySettingsRequest(employeeId, salaryType, value, testWriteKey(k));
            },
            [employeeId, salaryType, value, k = wireText(key)](HttpOrvApi &w) {
                return w.sendSalarySettingsRequest(employeeId, salaryType, value, testWriteKey(k));
            });
    }

    QCoro::Task<qint64> sendSalaryBonusRequest(qint64 payrollId, std::optional<Money> bonus,
                                               std::optional<Money> penalty, WriteKey key) override
    {
        return routed<qint64>(
            wireText(key),
            [this, payrollId, bonus, penalty, k = wireText(key)] {
                return FakeOrvApi::sendSalaryBonusRequest(payrollId, bonus, penalty, testWriteKey(k));
            },
            [payrollId, bonus, penalty, k = wireText(key)](HttpOrvApi &w) {
                return w.sendSalaryBonusRequest(payrollId, bonus, penalty, testWriteKey(k));
            });
    }

    // Keyless writes of the settings editors: sent once, never over a key.
    QCoro::Task<Category> createCategory(Direction direction, QString group, QString name,
                                         bool requiresComment) override
    {
        // Captured by value, since `keyless` waits for the event loop before it calls the demo.
        // There is no key to ask about afterwards, so a lost answer reaches the caller as an error
        // although the category exists.
        return keyless<Category>(QStringLiteral("category ") + name, [this, direction, group, name, requiresComment] {
            return FakeOrvApi::createCategory(direction, group, name, requiresComment);
        });
    }

    // Ends the writes the demo suspended in (none with a zero latency, but a face gate may).
    void reap()
    {
        // Drops the finished tasks and leaves the suspended ones. No result is lost, because the
        // server shares ownership of each outcome it still needs. Nothing in this class calls it,
        // so finished entries stay until the owner does.
        std::erase_if(m_running, [](const std::pair<std::unique_ptr<QCoro::Task<void>>, std::shared_ptr<DemoOutcome>> &r) {
            return r.second->done;
        });
    }

private:
    // Wraps a demo call as something the server can start whenever it decides to book. Each run
    // performs the operation afresh with a new outcome; the booker has no memory, so it is the
    // server's lookup of booked, working and kept keys that prevents a second run.
    template<class T>
    Booker bookerOf(std::function<QCoro::Task<T>()> demoCall)
    {
        return [this, demoCall] {
            auto out = std::make_shared<DemoOutcome>();
            // QCoro tasks start when they are created, so the demo operation has already run up to
            // its first suspension when this line ends, which is why `done` can be tested right
            // after it.
            auto task = std::make_unique<QCoro::Task<void>>(intoOutcome<T>(demoCall(), out));
            // A suspended task would otherwise go with this local pointer. It moves to `m_running`
            // while the server watches the shared outcome.
            if (!out->done)
                m_running.emplace_back(std::move(task), out);
            return out;
        };
    }

    // A keyed write: the demo operation is registered for its key, then the live client sends it.
    // Whatever the client gets back in the end (an answer, or the command status after a lost one)
    // means the server booked it, and the program gets the demo's record of that booking.
    template<class T>
    QCoro::Task<T> routed(QString k, std::function<QCoro::Task<T>()> demoCall,
                          std::function<QCoro::Task<T>(HttpOrvApi &)> send)
    {
        // Copied into the coroutine so that the lookups after the wait go to the server that took
        // the write, even if `server` has been changed by then.
        LedgerServer *ledger = server;
        // Must come before the send, which starts at once: a key without a booker is answered 500
        // and recorded in `keyFaults`. Registering a key again replaces its booker, which does no
        // harm to a booked write, as the server answers from the booking before it looks for a
        // booker.
        ledger->expect(k, bookerOf<T>(std::move(demoCall)));
        // Errors the client raises, such as a refusal or a pending approval, leave through the
        // `co_await` below uncaught, so the program sees them just as the live client reports
        // them.
        auto sending = send(*wire);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(sending);
            if (!ledger->booked(k))
                throw std::logic_error("a write answered without being booked");
        } else if constexpr (std::is_same_v<T, CashierSendOutcome>) {
            // The cashier transfer's answer 202 is its outcome, not an exception.
            const CashierSendOutcome outcome = co_await std::move(sending);
            // Two states fit this answer: the write is still kept, or it was booked in the
            // meantime because the owner confirmed or the server healed. In neither state would
            // the program be waiting for something that cannot come, so that fails the run.
            if (outcome == CashierSendOutcome::AwaitingPhone) {
                if (!ledger->isKept(k) && !ledger->booked(k))
                    throw std::logic_error("told to wait for a phone the server never asked");
                co_return outcome;
            }
            if (!ledger->booked(k))
                throw std::logic_error("a write answered without being booked");
            co_return outcome;
        } else {
            // The client's value is dropped on purpose: the server's 201 carries an empty `data`
            // object, so the real record exists only in the booking.
            co_await std::move(sending);
            const std::optional<LedgerServer::Booking> booking = ledger->booked(k);
            // The pointer refers into the local copy `booking`, which must live until the value is
            // returned. It is null when nothing was booked, and also when the booking holds a
            // queued approval's exception instead of a `T`; the cast needs the exact type
            // `intoOutcome` stored.
            const T *value = booking ? std::any_cast<T>(&booking->value) : nullptr;
            if (!value)
                throw std::logic_error("a write answered without being booked");
            co_return *value;
        }
    }

    // A keyless write goes through the same network plan: down, nothing happens; lost, it happens and
    // the answer is lost.
    template<class T> QCoro::Task<T> keyless(QString what, std::function<QCoro::Task<T>()> demoCall)
    {
        // The fault is taken before the wait, so faults go to requests in the order they were
        // made. A keyless write uses up one fault like a request on the socket, but does not raise
        // `requests` or tick the server, so slow writes come no closer to finishing.
        std::optional<Fault> fault;
        if (!server->faults.empty()) {
            fault = server->faults.front();
            server->faults.pop_front();
        }
        // The request takes a turn of the event loop, as one over a network does.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Thrown before the demo is called, so nothing is booked, and a planned refusal stays in
        // place for the next write.
        if (fault == Fault::Down)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
        // The exchange clears the refusal as it is used, so it hits one write, keyed or keyless,
        // whichever comes first.
        if (server->refuseNext)
            throw ApiError(QStringLiteral("STALE_OBJECT"), *std::exchange(server->refuseNext, std::nullopt), 409);
        // If the demo itself refuses, its exception leaves from here and the booking below is
        // skipped.
        auto running = demoCall();
        T value = co_await std::move(running);
        server->bookKeyless(what);
        // Comes after the booking, so the write counts even though the caller gets an error. It is
        // the same error as for `Down`: the program cannot tell from it whether the write
        // happened.
        if (fault == Fault::Lost)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
        co_return value;
    }

    // Tasks of suspended demo operations, each paired with the outcome that tells `reap` when it
    // may go. They are held by pointer, so the task objects stay in place when the vector grows.
    std::vector<std::pair<std::unique_ptr<QCoro::Task<void>>, std::shared_ptr<DemoOutcome>>> m_running;
    // The number of the last draft created; it belongs to this object and starts from zero with
    // each new one.
    int m_draftIds = 0;
};

} // namespace exactly_once_test
