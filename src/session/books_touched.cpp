#include "session/books_touched.h"

#include <array>

namespace orv {

namespace {

struct BooksRow
{
    const char16_t *operation;
    Books books;
};

constexpr Books kMoneyBooks = Books(Book::Cash) | Book::Bank;

// One row per operation the client names. A receipt or a payment may settle an order, a supplier's
// bill or an expense, so a money entry touches all of them; a handover accepted into a cashbox pays
// the orders it names.
const std::array<BooksRow, 22> kBooksTouched{{
    {u"money.create",
     kMoneyBooks | Book::CustomerDebts | Book::Suppliers | Book::Expenses | Book::Accountables},
    {u"owner_money", kMoneyBooks},
    {u"transfer", kMoneyBooks},
    {u"shift.diff_approve", kMoneyBooks | Book::Periods},
    // A shift moves no money; the cashboxes' shift state and the day's checks follow it.
    {u"shift.open", Books(Book::Cash) | Book::Periods},
    {u"shift.close", Books(Book::Cash) | Book::Periods},
    {u"expense.create", Books(Book::Expenses) | Book::Suppliers},
    {u"expense.pay", kMoneyBooks | Book::Expenses | Book::Suppliers},
    {u"supplier.create", Books(Book::Suppliers)},
    {u"payroll.pay_batch", kMoneyBooks | Book::Payroll},
    {u"salary.pay", kMoneyBooks | Book::Payroll},
    {u"salary.approve", Books(Book::Payroll)},
    {u"advance.give", kMoneyBooks | Book::Payroll},
    {u"advance.return", kMoneyBooks | Book::Payroll},
    {u"accountable.give", kMoneyBooks | Book::Accountables},
    {u"accountable.return", kMoneyBooks | Book::Accountables},
    {u"accountable.reimburse", kMoneyBooks | Book::Accountables},
    {u"netting.create", Books(Book::CustomerDebts) | Book::Suppliers},
    {u"installments.save", Books(Book::CustomerDebts)},
    {u"handover.record", Books(Book::Handovers)},
    {u"handover.accept", kMoneyBooks | Book::Handovers | Book::CustomerDebts},
    {u"referral.settle", kMoneyBooks},
}};

} // namespace

Books booksTouchedBy(const QString &operation)
{
    qsizetype end = operation.size();
    for (QChar stop : {QChar(u':'), QChar(0x1F)})
        if (const qsizetype at = operation.indexOf(stop); at >= 0 && at < end)
            end = at;
    const QStringView name = QStringView(operation).left(end);
    for (const BooksRow &row : kBooksTouched)
        if (name == QStringView(row.operation))
            return row.books;
    return everyBook();
}

} // namespace orv
