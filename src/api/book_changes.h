#pragma once

#include <QFlags>
#include <QObject>

namespace orv {

// The parts of the firm's books a screen shows and a write changes. A figure on screen stands on one
// or more of them; a confirmed write names those it touched, so every view of them reads again.
enum class Book : unsigned {
    CustomerDebts = 1u << 0,
    Cash = 1u << 1,
    Bank = 1u << 2,
    Payroll = 1u << 3,
    Expenses = 1u << 4,
    Suppliers = 1u << 5,
    Stock = 1u << 6,
    Handovers = 1u << 7,
    Accountables = 1u << 8,
    // Day closes, month locks and the approvals that hold writes.
    Periods = 1u << 9,
    // Settings, staff and everything else a screen may show beside the money.
    Setup = 1u << 10,
};
Q_DECLARE_FLAGS(Books, Book)

// Every book: what a write of unknown kind announces, and what a view of everything follows.
constexpr Books everyBook()
{
    return Books(Book::CustomerDebts) | Book::Cash | Book::Bank | Book::Payroll | Book::Expenses |
           Book::Suppliers | Book::Stock | Book::Handovers | Book::Accountables | Book::Periods | Book::Setup;
}

// The one notice that the books changed. The session owns it and announces every write the server
// confirmed; views of the books listen (widgets/book_watch.h) and read again.
class BookChanges final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing happens for an empty set.
    void announce(Books books);

Q_SIGNALS:
    void touched(orv::Books books);
};

} // namespace orv

Q_DECLARE_OPERATORS_FOR_FLAGS(orv::Books)
