/*
 * Puts bank lines and ledger records straight into the demo server's state, opens the page of one
 * line and drives its fields and dialogs. Lines are added first, because openLine() fetches the
 * line from the server by id. It also resets the write counter that done() compares against, so a
 * test calls done() once after each write. The page's closing value arrives in `result` through
 * captureLine().
 */
#pragma once

#include "bank_import_fixture.h"
#include "demo_raw_key.h"

#include "api/demo/demo_ledger.h"
#include "api/models/bank_lines.h"
#include "screens/bank/match/bank_match_screen.h"
#include "widgets/fields/money_field.h"
#include "widgets/money_line_edit.h"

namespace orv::test {

// The import fixture with only the bank lines a test adds, and the bank line page opened on them.
class MatchOnTheDemo : public ImportOnTheDemo
{
protected:
    // The accountant: posting from bank lines is the books' work.
    MatchOnTheDemo()
    {
        seedStatements = false;
        login = QStringLiteral("zevardor");
    }

    qint64 addLine(Direction direction, qint64 som, const QString &counterparty, const QString &purpose)
    {
        DemoCloseState &f = api.frame().closing;
        DemoBankLine line;
        // The counter moves on before use, so each line gets its own id, and the dedupe key built
        // from it keeps two otherwise equal lines apart.
        line.id = ++f.lineSeq;
        line.accountId = 3;
        line.date = QDate(2026, 3, 10);
        line.direction = direction;
        line.amount = Money::som(som);
        line.importId = 41;
        line.rowNo = int(f.lines.size()) + 1;
        line.counterparty = counterparty;
        line.purpose = purpose;
        line.dedupeKey = QStringLiteral("flow:") + QString::number(line.id);
        f.lines.push_back(line);
        return line.id;
    }

    MoneyRecord addRecord(qint64 som, OperationType type = OperationType::OtherIn)
    {
        return api.frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(som), QStringLiteral("flow"),
                                            QDate(2026, 3, 10), type);
    }

    BankMatchScreen *openLine(qint64 id)
    {
        result.reset();
        const BankLine line = awaitTask(api.bankLine(id));
        spawn(captureLine(stack->root(), &services, line, &result), "open line");
        settle();
        auto *page = qobject_cast<BankMatchScreen *>(stack->top());
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(waitUntil([&] { return page && page->suggestionsLoaded(); }));
        m_writesSeen = 0;
        settle();
        return page;
    }

    // The line is taken by value because the coroutine outlives openLine(), whose local copy is
    // gone by the time the page closes.
    static QCoro::Task<> captureLine(QWidget *host, Services *svc, BankLine line, std::optional<bool> *out)
    {
        *out = co_await BankMatchScreen::open(host, *svc, line);
    }

    static void type(QWidget *root, const QString &key, const QString &text)
    {
        auto *field = root->findChild<MoneyField *>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->edit()->setFocus();
        // Selecting and deleting first makes the typed text replace the old amount; real key
        // presses take it through the field's own input handling.
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Backspace);
        QTest::keyClicks(field->edit(), text);
        settle();
    }

    template<class D> static D *waitDialog()
    {
        D *found = nullptr;
        waitUntil([&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<D *>(t); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        settle();
        return found;
    }

    // Waits for the next write of the page to come back and its reload to finish.
    bool done(BankMatchScreen *p)
    {
        // After openLine() the mark is 0, so the first write passes at 1 and the next call waits
        // for 2.
        const bool back = waitUntil([&] { return p->finishedWrites() > m_writesSeen; });
        m_writesSeen = p->finishedWrites();
        return back && waitUntil([&] { return !p->isBusy() && p->suggestionsLoaded(); });
    }
    int m_writesSeen = 0;
};

} // namespace orv::test
