#pragma once

#include "api/api_error.h"
#include "api/demo/demo_ledger.h"
#include "api/demo/demo_raw.h"
#include "api/json.h"
#include "api/models/capabilities.h"
#include "api/models/accountable_advances.h"
#include "api/models/cash_handovers.h"
#include "api/models/attachments.h"
#include "api/models/collections.h"
#include "api/models/installments.h"
#include "api/models/nettings.h"
#include "api/models/security_records.h"
#include "api/models/expense_templates.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "api/refs.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orv {

class DemoFrame;
struct Counterparty;

// The state of the demo's receivables, operations and security feature sets (two-factor, audit,
// salary approval, handovers, accountable advances, expense templates, attachments, collections,
// installment plans, nettings, reconciliation acts, finance release). It lives in the demo frame
// (`DemoFrame::pack`) and is seeded lazily by demoPackSeed.

// The four-eyes state of one prepared salary.
struct DemoSalaryApproval
{
    // The user who prepared the salary; a second person must approve it.
    qint64 preparedBy = 0;
    qint64 revision = 1;
    // "draft" or "approved".
    QString status = QStringLiteral("draft");
};

// What one posted netting settled on one document (a customer order, a supplier's purchase order or
// bill). A reversal gives each share back.
using DemoNettingShare = DocShare;

// One collection case of the dunning queue.
struct DemoCollection
{
    qint64 id = 0;
    PackParty customer;
    std::vector<CollectionOrder> orders;
    Money overdueAmount;
    Money debt;
    qint64 daysOverdue = 0;
    Ref responsible;
    QString stage;
    std::optional<QDateTime> lastContactAt;
    QString lastChannel;
    QString lastResult;
    std::optional<QDateTime> promisedDate;
    std::optional<Money> promisedAmount;
    std::optional<QDateTime> nextActionAt;
    QString nextAction;
    QString status = QStringLiteral("open");
    QDateTime openedAt;
    std::vector<CollectionReminder> reminders;
    // Oldest first.
    std::vector<CollectionLog> log;
};

// One accountable advance. Its reported sum, balance and status are derived on every read, so they
// can never disagree with the receipts and moves.
struct DemoAccountable
{
    qint64 id = 0;
    Ref employee;
    Money amount;
    QString purpose;
    QDateTime dueDate;
    QDate issuedOn;
    AccountRef account;
    QString createdBy;
    std::vector<AccountableItem> items;
    std::vector<AccountableMove> moves;
    Money returned;
    Money reimbursed;
    // The money records the moves posted to the books, in move order.
    std::vector<qint64> recordIds;

    // The receipts that are not voided.
    Money reported() const;
    // What the employee still owes (positive) or is owed (negative).
    Money balance() const;
    // "overspent", "closed" or "open".
    QString status() const;
};

// One uploaded file: the document it is attached to, its content, its version series, and the user
// who uploaded it, whose file it is.
struct DemoAttachment
{
    AttachmentOwner owner;
    Attachment attachment;
    QByteArray bytes;
    QString seriesId;
    qint64 maker = 0;
};

struct DemoPackState
{
    bool seeded = false;
    // The seeded netting and templates move the books, so they are laid down with the frame, before
    // any read.
    bool booksSeeded = false;
    // The last id handed out; every record of these feature sets takes the next one.
    qint64 idSeq = 7000;
    // One entry per write; never read back, and never holding a secret.
    std::vector<QString> events;

    // Two-factor.
    bool totpRequired = false;
    bool totpEnabled = false;
    std::optional<QDateTime> totpEnabledAt;
    // Signed in through the forced enrolment and not confirmed yet.
    bool forcedSetup = false;
    std::optional<TotpSetup> pendingSetup;
    // The recovery codes not yet spent, in issue order.
    QStringList recoveryCodes;
    // Codes already used to sign in: never valid again, also not through a new set.
    QStringList spentRecoveryCodes;
    // How many sets of recovery codes were issued; each set draws differently.
    qint64 recoveryGeneration = 0;

    QString handoverDebtPolicy = QStringLiteral("on_accept");

    std::vector<DemoCollection> collections;
    std::vector<ReconAct> reconActs;
    std::map<qint64, std::vector<InstallmentVersion>> installments;
    std::map<qint64, Money> planBaselines;
    std::vector<Netting> nettings;
    // The documents each posted netting settled, by netting id.
    std::map<qint64, std::vector<DemoNettingShare>> nettingShares;
    // What each reversed netting had settled, by its id: the books between its day and its reversal's.
    std::map<qint64, std::vector<DemoNettingShare>> undoneNettingShares;
    std::set<qint64> releasedOrders;
    // The day each order released by exception may go on until.
    std::map<qint64, QDate> releaseExceptionUntil;
    std::map<qint64, QString> blockedOrders;
    std::map<qint64, int> managerQuestions;
    // Every uploaded file, in upload order.
    DemoHeld<DemoAttachment> attachments;
    std::vector<ExpenseTemplate> templates;
    // The expense each template recorded for a month, by template id and month ("2026-03").
    std::map<qint64, std::map<QString, qint64>> templateExpenses;
    std::vector<DemoAccountable> advances;
    // In insertion order.
    DemoHeld<CashHandover> handovers;
    // The money record an accepted handover posted, by handover id.
    std::map<qint64, qint64> handoverRecords;
    std::map<qint64, DemoSalaryApproval> salaryApprovals;

    qint64 nextId() { return ++idSeq; }
    // The number of the next handover, after the seed's.
    qint64 nextHandoverNumber() { return ++handoverSeq; }
    qint64 handoverSeq = 104;
    void event(const QString &entry) { events.push_back(entry); }

    DemoAccountable *advance(qint64 id);
    DemoCollection *collection(qint64 id);
    ExpenseTemplate *expenseTemplate(qint64 id);
    Netting *netting(qint64 id);
};

// Shared members of these feature sets (demo_pack_state.cpp).

// The ten recovery codes of a generation (the same in every run), none of them in `avoid`.
QStringList demoRecoveryCodes(qint64 generation, const QStringList &avoid = {});

// Fills the tables with the demo data once per process; later calls return at once.
void demoPackSeed(DemoFrame &d);
// Lays down what of the seed moves the books, once: the netting (settling the documents it nets) and
// the recurring templates (recording their months that are due). Every read, whichever comes first,
// sees the same books. The frame calls it when it is built; demoPackSeed too.
void demoPackSeedBooks(DemoFrame &d);
// Today of these feature sets: the firm's today, as the frame's (it moves past midnight).
QDate demoPackToday(const DemoFrame &d);
// The day the demo server was built (on the firm's clock), the origin of the seed's offsets, and its
// midnight.
QDate demoPackSeedDay(const DemoFrame &d);
// The firm's days a pending handover has waited since its cash was received (0 for one received
// today), counted on the firm's clock whatever the machine's zone; 0 for a decided one.
qint64 demoHandoverAgeDays(const DemoFrame &d, const CashHandover &h);
QDateTime demoPackMidnight(const DemoFrame &d);
// Records as expenses of the register every month of the active templates whose day has come and that
// no expense records yet (a month in a locked period waits for it to open). The frame runs it before
// every operation, so a day that passes records its months before anything reads the books.
void demoRecordTemplateMonths(DemoFrame &d);
// The months a template recorded: month → the expense's id and amount.
std::map<QString, std::pair<qint64, Money>> demoTemplateRecorded(const DemoFrame &d, qint64 templateId);

// The current user's full permission set: the core's plus what the accounting roles add.
QStringList demoPackPermissions(const DemoFrame &d);
bool demoPackCan(const DemoFrame &d, const QString &permission);
// 403 FORBIDDEN unless the user holds the permission.
void demoPackRequire(const DemoFrame &d, const QString &permission);
// The "receivables", "ops" and "security" features the capabilities publish, read from the
// permission set `p` (demoPackPermissions).
OrderedMap<Feature> demoPackFeatures(const DemoFrame &d, const QStringList &p);

// A posted netting lowers both debts by its amount: it settles the customer's open orders and the
// supplier's open purchase orders and bills, the earliest due first, and keeps the shares so that
// demoUnsettleNetting gives them back exactly (demo_nettings.cpp).
void demoSettleNetting(DemoFrame &d, const Netting &netting);
void demoUnsettleNetting(DemoFrame &d, qint64 nettingId);

// A receipt an accountable advance reports is the firm's expense: one of the register, of the receipt's
// category and day, paid in full out of the money given on account (no entry of its own pays it).
// Voiding the receipt cancels it (demo_accountable.cpp).
void demoBookReceipt(DemoFrame &d, const DemoAccountable &advance, const AccountableItem &receipt);
void demoCancelReceipt(DemoFrame &d, qint64 receiptId);

// The first seeded employee with exactly this name; none: id 0 with the name.
Ref demoEmployeeByName(const DemoFrame &d, const QString &name);
// A seeded counterparty as the receivables records carry it: tax number and phone (when not empty)
// lead its requisites, then the extra entries.
PackParty demoPackParty(const Counterparty &party, const OrderedMap<QString> &extra = {});
// A customer's orders past their due date on `today` that still leave something to pay, as a
// collection case lists them.
std::vector<CollectionOrder> demoOverdueOrders(const DemoFrame &d, qint64 customerId, const QDate &today);

// A 422 field error (not thrown) with its field, message, code and details.
ApiError demoPackInvalid(const QString &field, const QString &message,
                        const QString &code = QStringLiteral("VALIDATION_FAILED"), Json details = Json());
// 422 REASON_REQUIRED unless the trimmed text has at least five characters.
void demoPackReason(const QString &text, const QString &field = QStringLiteral("reason"));

template<class T> Paged<T> demoWithMeta(const Paged<T> &page, Json meta)
{
    Paged<T> out = page;
    out.meta = std::move(meta);
    return out;
}

// Throws the PendingApproval of the approval request held under the key, if any: a resent write
// that waits for approval gets the same answer and runs nothing twice.
void demoPackReplay(const DemoFrame &d, const QString &key);

// What a receivable write that may need a second person's approval shows the gate.
struct DemoPackStateGateArgs
{
    QString key;
    std::optional<Money> amount;
    QString kind;
    QString reason;
    QString subject;
    QStringList details;
    std::optional<QString> entityKey;
    std::optional<QString> entityType;
};

// Passes the write through the approval gate (`demoGated`) and returns what its run step returned.
// A held write ends in the gate's PendingApproval; the run step may then run later, when approved.
Json demoPackGate(DemoFrame &d, const DemoPackStateGateArgs &args, std::function<Json()> run);
template<class T> T demoPackGated(DemoFrame &d, const DemoPackStateGateArgs &args, std::function<T()> run)
{
    auto result = std::make_shared<std::optional<T>>();
    demoPackGate(d, args, [result, run = std::move(run)]() {
        *result = run();
        return Json();
    });
    if (!*result)
        throw ApiError(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("Ichki xatolik"), 500);
    return std::move(**result);
}

} // namespace orv
