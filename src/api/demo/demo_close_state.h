#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

class DemoFrame;
struct DemoContract;
struct DemoGateRequest;
struct MatchSuggestion;

// The state of the demo's approvals, bank statements, bank lines and period close. It lives in the
// demo frame (`DemoFrame::closing`) and is seeded lazily on the first call that needs it.

// One approval request: what a held write waits with, and what it became once decided.
struct DemoApproval
{
    qint64 id = 0;
    QString kind;
    QString op;
    QString subject;
    qint64 requestedBy = 0;
    QDateTime requestedAt;
    QDateTime expiresAt;
    std::optional<Money> amount;
    bool salary = false;
    std::optional<AccountRef> account;
    std::optional<CounterpartyRef> counterparty;
    QString reason;
    QStringList details;
    std::optional<QString> entityType;
    std::optional<QString> entityKey;
    int revision = 1;
    std::optional<qint64> supersedesId;
    // The held write; run once when a second person approves it.
    std::function<Json()> command;
    QString status = QStringLiteral("pending");
    std::optional<qint64> decidedBy;
    std::optional<QDateTime> decidedAt;
    std::optional<QString> decisionComment;
    std::optional<QDateTime> consumedAt;
    std::optional<Json> result;
};

// One close version of one day.
struct DemoDayClose
{
    int version = 0;
    QString by;
    QDateTime at;
    QString comment;
    Money cashBook;
    Money bankBook;
};

// One data line of an uploaded statement.
struct DemoImportRow
{
    int rowNo = 0;
    // The trimmed cells of the line in column order, one after the other in one text: a statement
    // of many short cells costs its text and four bytes a cell, not a string and a map node each.
    QString cellText;
    std::vector<qint32> cellEnds;
    QString status = QStringLiteral("valid");
    std::optional<QString> reason;
    std::optional<QString> reasonCode;
    std::optional<QDate> date;
    Direction direction = Direction::Inflow;
    Money amount;
    QString docNumber;
    QString externalId;
    QString counterparty;
    QString cpAccount;
    QString inn;
    QString purpose;
    QString dedupeKey;
    std::optional<qint64> lineId;

    // The cell of column k; empty beyond the line's cells.
    QStringView cell(qsizetype k) const;
    void appendCell(QStringView text);
};

// A balance a statement declares in its metadata ("#opening", "#closing"), read once at upload.
struct DemoStatementBalance
{
    bool present = false;
    // None when the text is no amount.
    std::optional<Money> value;
};

// One uploaded statement.
struct DemoImport
{
    qint64 id = 0;
    qint64 accountId = 0;
    QString fileName;
    QByteArray bytes;
    QString sha256;
    QString format;
    QString createdBy;
    QDateTime createdAt;
    QString status = QStringLiteral("needs_mapping");
    QStringList headers;
    std::map<QString, QString> columns;
    Json options = Json::object();
    std::map<QString, QString> suggested;
    bool partialAccepted = false;
    std::map<QString, QString> meta;
    DemoStatementBalance opening;
    DemoStatementBalance closing;
    // For every header position, the column whose cell shows under that header's name: the last
    // column of that name (a header named twice shows the later column's text twice).
    std::vector<qsizetype> headerColumns;
    std::vector<DemoImportRow> rows;
    int committed = 0;
    QString stage = QStringLiteral("validate");
    std::optional<QDateTime> committedAt;
    std::optional<QString> error;
    int toCommit = 0;

    // The row's cell under the header with this name; empty when no column has that name.
    QStringView cell(const DemoImportRow &row, const QString &header) const;
};

// One link of a bank line to a money record of the books.
struct DemoLineMatch
{
    qint64 id = 0;
    qint64 paymentId = 0;
    // Negative for a record whose direction is opposite to the line's.
    Money amount;
    QString createdBy;
    QDateTime createdAt;
    bool posted = false;
    std::optional<QDateTime> unmatchedAt;
    std::optional<QString> unmatchReason;
};

// One committed statement line.
struct DemoBankLine
{
    qint64 id = 0;
    qint64 accountId = 0;
    QDate date;
    Direction direction = Direction::Inflow;
    Money amount;
    qint64 importId = 0;
    int rowNo = 0;
    QString docNumber;
    QString externalId;
    QString counterparty;
    QString cpAccount;
    QString inn;
    QString purpose;
    QString dedupeKey;
    std::vector<DemoLineMatch> matches;
    int version = 1;

    Money matched() const;
    Money unmatched() const { return amount - matched(); }
    // "unmatched", "partial" or "matched".
    QString status() const;
};

struct DemoCloseState
{
    std::vector<QString> callLog;
    std::vector<DemoApproval> approvals;
    // The request a held write waits with, under its sender's own key (DemoFrame::ownKey).
    std::map<QString, qint64> approvalByKey;
    qint64 approvalSeq = 100;
    bool seeded = false;
    bool replaying = false;
    // "off": only month unlocks (and releases by exception without that right) wait for a second person;
    // "two_person": every gated write waits. The capabilities announce it.
    QString approvalsMode = QStringLiteral("off");
    // Who approved the command running now (while `replaying`): the write runs as its requester and
    // names its approver beside them.
    std::optional<qint64> approver;
    bool bankEnabled = true;
    std::optional<QDate> lockedUntil;
    std::vector<Json> lockHistory;
    std::map<QString, std::vector<DemoDayClose>> dayCloses;
    std::vector<DemoImport> imports;
    std::vector<DemoBankLine> lines;
    std::vector<Json> reconApprovals;
    qint64 importSeq = 40;
    qint64 lineSeq = 900;
    qint64 matchSeq = 1;
    // The contracts derived from the seed's orders on first use (demo_contracts.cpp); kept unchanged.
    mutable std::shared_ptr<const std::vector<DemoContract>> contracts;

    DemoApproval *approval(qint64 id);
    DemoImport *import(qint64 id);
    DemoBankLine *line(qint64 id);
};

// Shared rules of these feature sets; each is defined beside the operations that own it.

// Approvals (demo_approvals.cpp).
// The lazy seed of these feature sets: the approval requests, then the bank statements. Runs once.
void demoCloseSeed(DemoFrame &d);
// The tolerant day reader of the period and bank operations: d.M.yyyy or yyyy-MM-dd.
std::optional<QDate> demoParseDay(const QString &text);
// The approval gate: runs the write at once and returns its result, or holds it as a pending
// approval and throws PendingApproval. A key already holding an approval answers with it.
Json demoGated(DemoFrame &d, const DemoGateRequest &request, std::function<Json()> command);

// Day close (demo_day_close.cpp).
// The book balance of an account at the end of a day.
Money demoBookEod(const DemoFrame &d, const AccountRef &account, const QDate &day);

// Statements (demo_statement_parse.cpp).
// Rebuilds the import's headers, metadata, proposal and rows from its bytes; validates the rows
// (against today and the committed lines) once the mapping is usable. Never fails.
void demoParseImport(const DemoFrame &d, DemoImport &import);
std::map<QString, QString> demoSuggestMapping(const QStringList &headers);
bool demoMappingReady(const std::map<QString, QString> &columns);
QString demoMaskAccount(const QString &text);

// The seeded statements and their lines (demo_bank_seed.cpp); called once by demoCloseSeed.
void demoSeedBank(DemoFrame &d);

// Contracts (demo_contracts.cpp).
std::optional<QString> demoContractNumberOf(const DemoFrame &d, qint64 orderId);
std::vector<MatchSuggestion> demoContractSuggestions(const DemoFrame &d, const QString &purpose, const QDate &date,
                                                     const Money &amount, const QString &inn);

// Bank lines (demo_bank_lines.cpp).
// A money record's amount not yet linked to any bank line.
Money demoCapacity(const DemoFrame &d, qint64 recordId);

} // namespace orv
