#pragma once

#include <source_location>

#include "api/demo/demo_close_state.h"
#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

class DemoFrame;
class DemoVisit;
struct BankLine;
struct MoneyRecord;

// What the committed-line operations share: lookup, the line's wire form, links, candidates.

// Every bank-line operation enters here: its key goes to the call log, then the demo latency and an
// error injected for the key.
QCoro::Task<DemoVisit> demoLineEnter(DemoFrame &d, QString key,
                                std::source_location where = std::source_location::current());

// The bank-line clock: the moment the demo server was built. It does not advance, so link times and
// ages stay where the server started.
QDateTime demoLineNow(const DemoFrame &d);
QDate demoLineToday(const DemoFrame &d);

// The line with this id; 404 NOT_FOUND otherwise.
DemoBankLine &demoLineFind(DemoFrame &d, qint64 id);

// The books' bank account a line names: 3 for 3, the second bank account for anything else.
AccountRef demoLineAccount(const DemoFrame &d, qint64 accountId);

// A record created from a line as unidentified money.
bool demoIsSuspense(const MoneyRecord &record);

Json demoLineJson(const DemoFrame &d, const DemoBankLine &line);
BankLine demoLineModel(const DemoFrame &d, const DemoBankLine &line);

// 409 LINE_VERSION_CHANGED when the client saw another version; no version given skips the check.
void demoCheckLineVersion(const DemoBankLine &line, std::optional<qint64> version);

// A new active link made now by the current user; takes the next match id.
DemoLineMatch demoNewLineMatch(DemoFrame &d, qint64 paymentId, const Money &amount, bool posted);

// Whole days from the first day to the second (negative when it lies before).
qint64 demoDaysBetween(const QDate &from, const QDate &to);

// The posted bank records of the line's account and direction with free capacity, dated at most
// five days away from the line, in ledger order.
std::vector<const MoneyRecord *> demoPaymentCandidates(const DemoFrame &d, const DemoBankLine &line);

} // namespace orv
