/*
 * Builds the JSON a server would send and the signed-in session that the cash book's screen tests
 * run in. The free functions make plain records, which tests change and hand to the scripted
 * server as answers. CashbookTest::SetUp installs the capability and login hooks, unlocks the
 * session, then builds a window with a page stack and answers the two account lists. A test
 * registers or replaces routes before it opens a screen, puts the screen up with showRoot and
 * polls with waitUntil, because answers arrive through the event loop. TearDown closes what is
 * still open while the session is alive.
 */
#pragma once

#include "fake_platform.h"
#include "frame_harness.h"
#include "shell/page_stack.h"
#include "shell/scripted_api.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace orv::test {

// A money record as the server sends it; `extra` members replace or add to the defaults.
inline Json moneyJson(qint64 id, const char *type, const char *direction, const char *amount,
                      const Json &extra = Json::object())
{
    Json j = Json::object();
    j["id"] = id;
    j["number"] = "KO-" + std::to_string(id);
    j["operation_type"] = type;
    j["direction"] = direction;
    j["amount"] = amount;
    j["method"] = "cash";
    j["account"] = Json::object();
    j["account"]["type"] = "cashbox";
    j["account"]["id"] = 1;
    j["account"]["name"] = "Asosiy kassa";
    j["date"] = "2025-03-14";
    j["paid_at"] = "2025-03-14T09:30:00+05:00";
    j["status"] = "posted";
    j["source"] = "manual";
    // Goes last, so a member of `extra` wins over the default. The merge is shallow: an `account`
    // in `extra` replaces the whole cashbox object, so the caller must give its type, id and name
    // together.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

inline Json cashboxJson(qint64 id, const char *name, bool shiftOpen = true)
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["balance"] = "5000000.00";
    j["currency"] = "UZS";
    // A closed shift leaves the member out instead of sending null. The shift's id differs from
    // the cashbox's: cashbox 1 has shift 11.
    if (shiftOpen) {
        j["open_shift"] = Json::object();
        j["open_shift"]["id"] = 10 + id;
        j["open_shift"]["opened_at"] = "2025-03-14T08:00:00+05:00";
    }
    return j;
}

inline Json bankJson(qint64 id, const char *name)
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["balance"] = "90000000.00";
    j["currency"] = "UZS";
    j["bank_name"] = "Kapitalbank";
    return j;
}

inline Json listOf(std::initializer_list<Json> rows)
{
    Json a = Json::array();
    for (const Json &r : rows)
        a.push_back(r);
    return a;
}

inline std::map<QString, QString> queryOf(const HttpRequest &request)
{
    std::map<QString, QString> out;
    // Values are percent-decoded. A parameter sent twice keeps its last value, and one that was
    // not sent has no entry, so test for absence with count(), as operator[] would add an empty
    // one.
    for (const auto &[k, v] : QUrlQuery(request.url).queryItems(QUrl::FullyDecoded))
        out[k] = v;
    return out;
}

// A signed-in session over the scripted server, the kit's environment with a fixed today, a machine of
// the test's own and a window with a page stack the screens stand in.
class CashbookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same day as the dates in moneyJson and cashboxJson, so the records count as today's.
        env.today = [] { return QDate(2025, 3, 14); };
        s.services.kitEnv = &env;
        // Reads the member at each call, so a change a test makes to `caps` later is seen. The
        // login hook below holds its own copy of the user instead.
        s.server.api.onCapabilities = [this] { return caps; };
        caps = ScriptedOrvApi::defaultCaps();
        UserInfo user = ScriptedOrvApi::defaultUser();
        user.roles = roles;
        caps.user = user;
        s.server.api.onLogin = [user](const QString &, const QString &) {
            LoginResult r;
            r.token = QStringLiteral("tok-1");
            r.user = user;
            return r;
        };
        // Comes after the hooks, so that whatever the unlock asks for is answered with this user
        // and these roles.
        s.unlock();
        window.resize(1400, 900);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(&window);
        column->addWidget(stack);
        ServicesScope::attach(&window, &s.services);
        // One cashbox and one bank account by default. A test that needs others registers the same
        // route again before it opens its screen.
        s.server.on(QStringLiteral("GET /v1/accounting/cashboxes"),
                    [](const HttpRequest &) { return ShellApi::data(listOf({cashboxJson(1, "Asosiy kassa")})); });
        s.server.on(QStringLiteral("GET /v1/accounting/bank-accounts"),
                    [](const HttpRequest &) { return ShellApi::data(listOf({bankJson(2, "Kapitalbank hisobi")})); });
    }

    void TearDown() override
    {
        Toast::hide();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        // Lets code that waits on a rejected dialog finish while the stack and its screens still
        // exist. The second settle, after the delete, handles what their destruction posted.
        settle();
        delete stack;
        stack = nullptr;
        settle();
    }

    // Shows `root` as the stack's root page.
    void showRoot(QWidget *root)
    {
        stack->setRoot(root);
        window.show();
        settle();
    }

    static void settle()
    {
        // Handling one event can post another, so one pass is not enough. Eight passes end at once
        // when nothing is pending; they do not wait for a timer or a slow answer, which is the
        // work of waitUntil.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }

    static bool waitUntil(const std::function<bool()> &pred, int ms = 3000) { return test::waitUntil(pred, ms); }

    template<class D> static D *openDialog() { return test::visibleDialog<D>(); }

    template<class D> static D *waitDialog() { return test::waitDialog<D>(); }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    // Names of the visible buttons under `root`.
    static QStringList buttonKeys(QWidget *root)
    {
        QStringList out;
        // Visibility is judged relative to `root`, so the result does not depend on the window
        // being on screen. Buttons without an object name are left out, and sorting frees the
        // expected list from the layout's order.
        for (Btn *b : root->findChildren<Btn *>())
            if (!b->objectName().isEmpty() && b->isVisibleTo(root))
                out << b->objectName();
        out.sort();
        return out;
    }

    // The signed-in user's roles; a fixture sets others in its constructor.
    QStringList roles{QStringLiteral("accountant")};
    FakePlatform platform;
    KitEnv env;
    Capabilities caps;
    // Holds a pointer to `env`, so it stands after it and is destroyed before it. `window` stands
    // after both and goes first.
    UnlockedSession s;
    QWidget window;
    // Null until SetUp has run. A derived SetUp may skip before it calls this one; TearDown still
    // runs then, and deleting null does nothing.
    PageStack *stack = nullptr;
};

} // namespace orv::test
