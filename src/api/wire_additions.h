/*
 * Declares a constant table of wire differences and hands it out as a read-only span. A row is
 * plain text plus a direction: it says where a member or operation sits, why the client wants it,
 * and what happens without it. Nothing in this header decodes an answer or shapes a request, so a
 * row describes behaviour that is carried out elsewhere, and the two have to be changed together.
 * The table is fixed at compile time and holds no mutable state, so reading it needs no set-up or
 * order of calls.
 */
#pragma once

// What the client reads or sends beyond the accounting server's documented wire, all in one place:
// each entry says why the client has it and what it does when a server leaves it out (or ignores
// it). The wire contract tests let these pass and fail on any other member: a member that only our
// demo server sends must be listed here, and the client must not depend on it.

#include <span>

namespace orv {

// Tells a reader of the table how to take `where` and `member`, since the same two strings mean
// different things in each case. A member the documented wire already has is still listed as Sent
// when the client puts other values in it: "platform" of registerDevice is there because it may
// say "linux" or "macos" and not just "windows".
enum class WireWay {
    // Read from an answer: `where` is the record, or for an object of no record the operation and
    // the member's path ("payrollMonth.meta.totals").
    Read,
    // Sent in a request's body or query, or sent in another form than documented: `where` is the
    // operation, `member` the member's path in the body.
    Sent,
    // A whole operation the documented wire does not have: `where` is the operation.
    Operation,
};

// One row of the table, filled by position as an aggregate. Four of the five fields are plain
// strings, so swapping `reason` and `fallback`, or `where` and `member`, still compiles; keep the
// field order and the rows in step. The pointers refer to string literals, which live as long as
// the program, so copying a row is cheap and owns nothing.
struct WireAddition
{
    // A record name such as "PayrollRow", an operation such as "openShift", or a dotted path. In
    // "payrollMonth.meta.totals" the first part is the operation and the rest leads to the object
    // that holds the member.
    const char *where;
    // Not unique by itself: "pending_diff" stands under Cashbox, ReportAccount and DashAccount,
    // each with its own fallback, so a row is identified by `where` and `member` together. It is
    // an empty string, not null, for a whole operation.
    const char *member;
    WireWay way;
    // Text for people, and not always complete in itself: "as the grand total, over the page's
    // lines" leans on the meta.totals row of the same member.
    const char *reason;
    // What the client does when the server lacks the addition. Some rows point to another one, as
    // openShift does with "as cashShifts", so changing or removing the row referred to changes
    // their meaning too.
    const char *fallback;
};

// Being inline and constexpr, the array is one object shared by every source file that includes
// this header. Its length follows from the rows, so a new one needs no count changed. A member
// that arrives in two records gets a row for each, even when one decoder reads both:
// "storno_blocked" is listed under MoneyRecord and again under CashbookRow. Totals are likewise
// split between the whole list and the page, so "unmatched_in" has a row for meta.totals and
// another for meta.page_totals.
inline constexpr WireAddition kWireAdditions[] = {
    {"PayrollRow", "deductions", WireWay::Read,
     "a salary row's deductions (withheld before anything is paid): the month's list shows them, and its "
     "to-pay reads as accrued − deductions − advance applied − paid",
     "none withheld: the net is the accrued amount and the column shows \"—\""},
    {"PayBatchItem", "amount", WireWay::Read,
     "the batch result tells what each salary was paid",
     "the amount of the item's money entry (\"payment\"), else no amount"},
    {"payrollMonth.meta.totals", "deductions", WireWay::Read,
     "the month's deductions tile, the first term of the tiles' subtraction, and the grand total under the "
     "deductions column",
     "the tile shows the month's deductions from the months list (\"deductions\" of the month), else \"—\"; "
     "the total cell stays empty"},
    {"payrollMonth.meta.totals", "net", WireWay::Read,
     "the caption of the deductions tile and the grand total under the net column",
     "the caption is the month's accrued less its deductions (the months list), else none; the total cell "
     "stays empty"},
    {"payrollMonth.meta.page_totals", "deductions", WireWay::Read,
     "the page's total under the rows' deductions column", "the total cell stays empty"},
    {"payrollMonth.meta.page_totals", "net", WireWay::Read,
     "the page's total under the net column (accrued − deductions)", "the total cell stays empty"},
    {"ManagementReport", "by_customer_total", WireWay::Read,
     "how many customers the server's customer breakdown held before it cut the list to the largest debts: "
     "the hint under the list says it is cut",
     "the list is taken as whole: no hint"},
    {"managementReport.data.totals", "debt_start", WireWay::Read,
     "every customer's debt at the start of the period, the total under the breakdown's start column (its "
     "rows are only the largest debts)",
     "the start and change totals stay empty"},
    {"Cashbox", "pending_diff", WireWay::Read,
     "the differences counted at shift closings that still wait for approval: the cash desk shows the cash "
     "in the box as the book balance plus them, with the sum spelled out",
     "none pending: the desk shows the book balance as the cash in the box, with no note"},
    {"ReportAccount", "pending_diff", WireWay::Read,
     "a cashbox's differences counted at shift closings up to the report's day end that still wait for "
     "approval: the daily report names them on a line of their own under the till's closing balance, in "
     "its file too",
     "none pending: no line"},
    {"DashAccount", "pending_diff", WireWay::Read,
     "a cashbox's differences counted at shift closings that still wait for approval: the dashboard's cash "
     "card names them on a line of their own beside the till's balance",
     "none pending: no line"},
    {"MoneyRecord", "storno_blocked", WireWay::Read,
     "the code of the refusal a storno of this entry would meet now (a posted refund, a supplier's refund, a "
     "matched statement line): the entry page shows the storno disabled with those words",
     "the page offers the storno as before and shows the server's refusal if it comes"},
    {"CashbookRow", "storno_blocked", WireWay::Read,
     "a cash book row is read as the money record it is, whose decoder reads the storno block",
     "none: the row is shown as before"},
    {"MoneyRecord", "void_blocked", WireWay::Read,
     "the code of the refusal voiding the salary advance this entry paid would meet now (withheld from a "
     "salary, partly returned): the entry page shows the void disabled with those words",
     "the page offers the void as before and shows the server's refusal if it comes"},
    {"CashbookRow", "void_blocked", WireWay::Read,
     "a cash book row is read as the money record it is, whose decoder reads the void block",
     "none: the row is shown as before"},
    {"YearCategory", "operation_type", WireWay::Read,
     "a yearly row of outflows without a category names their kind, so pressing it lists those entries",
     "the row opens nothing"},
    {"bankLines.meta.totals", "unmatched_in", WireWay::Read,
     "the grand total of what is left to match, split by direction: the money in (\"+\") over the money out "
     "(\"−\"), where the documented \"unmatched\" adds an incoming payment to an outgoing one",
     "no line for the money in; with neither split member the total cell stays empty"},
    {"bankLines.meta.totals", "unmatched_out", WireWay::Read, "as unmatched_in, the money out",
     "no line for the money out; with neither split member the total cell stays empty"},
    {"bankLines.meta.page_totals", "unmatched_in", WireWay::Read, "as the grand total, over the page's lines",
     "as the grand total"},
    {"bankLines.meta.page_totals", "unmatched_out", WireWay::Read, "as the grand total, over the page's lines",
     "as the grand total"},
    {"registerDevice", "platform", WireWay::Sent,
     "the client names the system it runs on (\"windows\", \"linux\", \"macos\"), where the documented "
     "request always says \"windows\"",
     "a server that keeps only \"windows\" stores the name it is given; the devices list shows it as sent"},
    {"AuditLogRow.details", "object", WireWay::Read,
     "the audit log names a row's object as its own screen names it (a handover's number, a supplier's "
     "name, an approval's subject): the documented details are a free map",
     "the row's object is named by the number its details give, else by its id (\"#12\")"},
    {"AuditLogRow.details", "number", WireWay::Read,
     "the number a record is known by (\"KR-1041\"), for a row whose details name no object",
     "the row's object is named by its id (\"#12\")"},
    {"cashShifts", "", WireWay::Operation,
     "the cash desk lists a cashbox's shifts to open, count and close them",
     "a server without it answers 404 (asked once, with the first cashbox that has no open shift): such a "
     "server keeps no shifts, so the desk shows each cashbox's cash and book with no shift control and no "
     "shift list, and no form asks for an open shift or shows a cashbox's shift as closed"},
    {"openShift", "", WireWay::Operation, "a cashier opens a shift with the cash counted in the box",
     "as cashShifts"},
    {"closeShift", "", WireWay::Operation, "a cashier closes a shift with the cash counted",
     "as cashShifts"},
};

// Gives callers a view they can loop over without knowing the array's length or copying a row. The
// elements are const, so the table can't be changed through it.
inline std::span<const WireAddition> wireAdditions()
{
    // The span takes its size from the array type and points at static storage, so it stays valid
    // after the return.
    return kWireAdditions;
}

} // namespace orv
