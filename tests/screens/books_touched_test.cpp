// What a confirmed write announces: the books of its operation, read from one table, and nothing when
// the server refused it or its end is unclear.
#include "session/session_rig.h"

#include "screens/keyed_write.h"
#include "session/books_touched.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace books_touched_test {

using namespace orv;
using test::apiError;
using test::SessionRig;

// A row gives a minimum for its operation: the books that must be there and some that must not.
// Books in neither set are left unchecked. An unknown or empty operation has to answer with every
// book.
TEST(BooksTouched, TheTableNamesTheBooksOfEachOperation)
{
    struct Case
    {
        QString operation;
        Books has;
        Books hasNot;
    };
    const std::vector<Case> cases{
        {QStringLiteral("money.create"), Books(Book::Cash) | Book::Bank | Book::CustomerDebts,
         Books(Book::Payroll)},
        {QStringLiteral("netting.create"), Books(Book::CustomerDebts) | Book::Suppliers, Books(Book::Cash)},
        // A pack form's scope: the operation, U+001F, the title.
        {QStringLiteral("netting.create") + QChar(0x1F) + QStringLiteral("OH"), Books(Book::CustomerDebts),
         Books(Book::Payroll)},
        {QStringLiteral("handover.accept"), Books(Book::Handovers) | Book::Cash | Book::CustomerDebts, {}},
        {QStringLiteral("handover.record"), Books(Book::Handovers), Books(Book::Cash) | Book::CustomerDebts},
        {QStringLiteral("salary.approve:12"), Books(Book::Payroll), Books(Book::Cash)},
        {QStringLiteral("no.such.operation"), everyBook(), {}},
        {QString(), everyBook(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation.toStdString());
        const Books books = booksTouchedBy(c.operation);
        // Masking and comparing demands all of the listed books; a plain non-zero test would pass
        // with one of three.
        EXPECT_EQ(books & c.has, c.has);
        // This tells a real match from the fallback: everyBook() would satisfy any "has", but not
        // a filled "hasNot". An empty "hasNot" masks to nothing and passes.
        EXPECT_FALSE(books & c.hasNot);
    }
}

struct Rig : SessionRig
{
    Rig() { unlockNow(); }
    KeyedWrite write{session, nullptr};
};

// Hands back the task of send() without awaiting it, so the caller must keep write and api alive
// until it has run. The draft is captured by value because press() has returned by then.
QCoro::Task<WriteAnswer<MoneyRecord>> press(KeyedWrite &write, OrvApi &api)
{
    MoneyDraft draft;
    draft.operationType = OperationType::CustomerIn;
    draft.account = *AccountRef::parseKey(QStringLiteral("cashbox:3"));
    draft.amount = Money::som(100);
    draft.date = QDate(2025, 3, 10);
    draft.method = PayMethod::Cash;
    PendingCommand command;
    // The announcement is checked against the books of this same operation name, so the two change
    // together.
    command.op = QStringLiteral("money.create");
    command.title = QStringLiteral("Kirim");
    command.amount = draft.amount;
    command.args = draft.toJson();
    return write.send(
        QString::fromStdString(draft.toJson().dump()),
        [&api, draft](WriteKey key) { return api.createMoney(draft, std::move(key)); }, command);
}

TEST(BooksTouched, OnlyAConfirmedWriteAnnounces)
{
    struct Case
    {
        const char *name;
        const char *failure;
        int status;
        WriteEnd end;
    };
    const std::vector<Case> cases{
        {"done", nullptr, 0, WriteEnd::Done},
        {"refused", "VALIDATION", 422, WriteEnd::Refused},
        {"unclear", "TIMEOUT", 0, WriteEnd::Unclear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // With no failure named the hook returns and the write goes through; otherwise it throws.
        // Status 422 must end as Refused, TIMEOUT with status 0 as Unclear.
        rig.api.onMoneyWrite = [&c](const QString &, const QString &, const Json &) {
            if (c.failure)
                throw apiError(c.failure, c.status);
        };
        // The spy has to exist before the write runs, or it would miss the signal.
        QSignalSpy touched(&rig.session.books(), &BookChanges::touched);
        const WriteAnswer<MoneyRecord> answer = rig.run(press(rig.write, rig.api));
        EXPECT_EQ(answer.end, c.end);
        if (c.end == WriteEnd::Done) {
            ASSERT_EQ(touched.count(), 1);
            EXPECT_EQ(touched.at(0).at(0).value<Books>(), booksTouchedBy(QStringLiteral("money.create")));
        } else {
            EXPECT_EQ(touched.count(), 0);
        }
    }
}

} // namespace books_touched_test
