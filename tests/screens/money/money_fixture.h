/*
 * Gives tests of money pages a scripted server, an unlocked accountant's session and a visible
 * window with a page stack, plus builders for the JSON the server answers with. SetUp routes the
 * account, category and settings reads to handlers that look at the fixture's members on each
 * request, so a test can change the data or replace a route at any time and the next read sees it.
 * Tests then push pages onto the stack, act on them, and check what was written, sent or shown in
 * the toast. TearDown closes dialogs and deletes the stack while the session still exists.
 */
#pragma once

// A signed-in session over the scripted server with the cash book's read operations routed to
// answers the test sets, a window with a page stack, and helpers to wait and press.
#include "write_keys.h"
#include "api/api_error.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "shell/scripted_api.h"
#include "wait.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orv::test::money_screen_fixture {

// The balance is a decimal string such as "500000.00". A closed shift is told by leaving
// `open_shift` out, not by a null.
inline Json cashboxJson(qint64 id, const char *name, const char *balance, bool shiftOpen = true)
{
    Json j = {{"id", id}, {"name", name}, {"balance", balance}, {"currency", "UZS"}};
    if (shiftOpen)
        j["open_shift"] = Json{{"opened_by", {{"name", "Ana"}}}};
    return j;
}

// The balance is any JSON value and not just text, so a test can also send one that is null.
inline Json bankJson(qint64 id, const char *name, Json balance)
{
    Json j = {{"id", id}, {"name", name}, {"currency", "UZS"}, {"bank_name", "Kapitalbank"}};
    j["balance"] = std::move(balance);
    return j;
}

// The code is made from the id, so category 10 gets "c10" and codes differ as long as ids do.
// `direction` is "in" or "out", which the form filters by.
inline Json categoryJson(qint64 id, const char *name, const char *direction, bool requiresComment = false)
{
    return {{"id", id},           {"code", "c" + std::to_string(id)}, {"name", name}, {"direction", direction},
            {"group", "other"},   {"requires_comment", requiresComment}, {"is_active", true}};
}

// An order on which nothing has been paid: the total equals the debt and `paid` is zero, so the
// figures agree with each other.
inline Json orderJson(qint64 id, const char *number, const char *debt, const char *due)
{
    return {{"order_id", id}, {"number", number},         {"total", debt},       {"paid", "0.00"},
            {"debt", debt},   {"payment_status", "unpaid"}, {"payment_due_date", due}, {"due_state", "not_due"}};
}

inline Json pageOf(Json rows)
{
    // Counted before the rows are moved into the body; afterwards `rows` no longer holds them.
    const auto n = rows.size();
    Json body = Json::object();
    body["data"] = std::move(rows);
    body["meta"] = Json{{"page", 1}, {"per_page", 100}, {"total", n}};
    return body;
}

// The default capabilities with the user's roles replaced, not extended, so accountant is the one
// role held.
inline Capabilities accountantCaps()
{
    Capabilities c = ScriptedOrvApi::defaultCaps();
    UserInfo u = ScriptedOrvApi::defaultUser();
    u.roles = QStringList{QStringLiteral("accountant")};
    c.user = u;
    return c;
}

// The server, the session and a window whose page stack holds the pages under test.
class MoneyScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The toast is reached through static calls and outlives a test, so one left by an earlier
        // test could be read as this one's.
        Toast::hide();
        // Set before unlock(), so that capabilities asked for from then on are the accountant's.
        session.server.api.onCapabilities = [] { return accountantCaps(); };
        session.unlock();
        cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "500000.00")});
        banks = Json::array({bankJson(2, "Kapitalbank hisobi", "9000000.00")});
        categories = Json::array({categoryJson(10, "Ijara", "out"), categoryJson(11, "Soliq", "out", true),
                                  categoryJson(12, "Boshqa tushum", "in")});
        on(QStringLiteral("GET /v1/accounting/cashboxes"), [this](const HttpRequest &) { return ShellApi::data(cashboxes); });
        on(QStringLiteral("GET /v1/accounting/bank-accounts"), [this](const HttpRequest &) { return ShellApi::data(banks); });
        on(QStringLiteral("GET /v1/accounting/categories"),
           [this](const HttpRequest &) { return ShellApi::data(categories); });
        on(QStringLiteral("GET /v1/accounting/settings"),
           [](const HttpRequest &) { return ShellApi::data(Json{{"backdate_days", 30}}); });

        window.resize(1440, 940);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack;
        root = new QWidget;
        stack->setRoot(root);
        layout->addWidget(stack);
        window.show();
        // Key presses and focus need a window that is really on screen, so a test does not start
        // before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // Dialogs still open are rejected first, so that code waiting for their answer can end
        // before the pages beneath them are deleted.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        }
        Toast::hide();
        // Deletes the pages while the session and services they use still exist. The QPointer
        // turns null, and settle() lets coroutines that waited on a page finish.
        delete stack.data();
        settle();
    }

    // Called again for a route already set, it replaces the answer; tests use this to change or
    // slow down what SetUp arranged.
    void on(const QString &route, ShellApi::Route handler) { session.server.on(route, std::move(handler)); }
    int count(const QString &route) const { return session.server.count(route); }
    ScriptedOrvApi &api() { return session.server.api; }
    Services &services() { return session.services; }
    // Generous: the sanitizer build on a loaded two-core machine can take seconds for one post; a wait
    // that succeeds returns as soon as its condition holds.
    static bool waitFor(const std::function<bool()> &cond, int ms = 10000) { return waitUntil(cond, ms); }

    // The money commands kept in the secure store.
    std::size_t storedCommands() { return awaitTask(testStoredCommands(session.session).all()).size(); }

    // Empty when no toast is shown or it has no message label.
    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    // The request bodies the transport saw for a route, in order.
    std::vector<Json> bodiesOf(const QString &method, const QString &path) const
    {
        std::vector<Json> out;
        const auto &transport = *session.server.api.transport;
        for (std::size_t i = 0; i < transport.count(); ++i) {
            const HttpRequest &r = transport.request(i);
            // The path is compared without its query, so requests that differ only in their
            // parameters are all collected.
            if (QString::fromLatin1(r.method) == method && r.url.path() == path)
                out.push_back(FakeTransport::jsonBody(r));
        }
        return out;
    }

    // Declared first and so destroyed last: the window and what is left in it go while the session
    // is still there.
    UnlockedSession session;
    Json cashboxes;
    Json banks;
    Json categories;
    QWidget window;
    QPointer<PageStack> stack;
    QWidget *root = nullptr;
};

} // namespace orv::test::money_screen_fixture
