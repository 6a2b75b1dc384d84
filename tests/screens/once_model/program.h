#pragma once

// One run of the program under test: its own session controller over the shared secure store, its
// own live client, the services, and a window with a page stack the screens stand in. A restart ends
// the run as a process dies (nothing it still does reaches the store or the network) and starts a new
// one over the same store and the same server.
#include "app/pending_dialog.h"
#include "api/http/qt_transport.h"
#include "api/http/transport.h"
#include "api/demo/demo_frame.h"
#include "flaky_secure_store.h"
#include "frame_harness.h"
#include "model_api.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/pending_commands.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "screens/keyed_write.h"
#include "shell/page_stack.h"
#include "shell/phone_confirm_screen.h"
#include "shell/section_keys.h"
#include "wait.h"
#include "widgets/export/export_runner.h"
#include "widgets/kit_env.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <memory>

namespace exactly_once_test {

using namespace std::chrono_literals;

class Program;

// The program that runs now, for the waits of the forms (set by the model's sequence).
inline Program *&runningProgram()
{
    static Program *program = nullptr;
    return program;
}

// The client's own socket transport, cut when its program ends: nothing is sent after, and an answer
// that arrives after is never read.
class CuttableTransport final : public Transport
{
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        if (cut)
            throw TransportError(TransportFailure::ConnectionError, QStringLiteral("the program ended"));
        std::shared_ptr<QtTransport> inner = m_inner;
        auto sending = inner->send(std::move(request));
        HttpResponse response = co_await std::move(sending);
        if (cut)
            throw TransportError(TransportFailure::ConnectionLost, QStringLiteral("the program ended"));
        co_return response;
    }

    bool cut = false;

private:
    std::shared_ptr<QtTransport> m_inner = std::make_shared<QtTransport>();
};

// Waits short enough for many sequences a second, with the real ratios of the attempt loop.
inline ApiTimings modelTimings()
{
    ApiTimings t = fastTimings();
    t.defaults = TransportTimeouts{2000ms, 2000ms, 2000ms};
    t.inProgressWait = 1ms;
    t.retryStep = 1ms;
    return t;
}

// What the secure store does now (the same for every run of the program over it).
struct StoreWeather
{
    // Reads of the kept lists (the held writes, the stored commands) throw, for this many more reads.
    int keptReadsFail = 0;
    // Writes and removes of the kept lists throw, for this many more.
    int keptWritesFail = 0;
    // The keyring is locked: every operation throws, the probe says no.
    bool locked = false;

    static bool isKept(const QString &key)
    {
        return key.startsWith(QStringLiteral("orv.held_writes.")) || key == QLatin1String(PendingCommands::kStoreKey);
    }
};

inline QCoro::Task<QString> discardSave(QString fileName, QByteArray, FileReaders)
{
    co_return fileName;
}

class Program
{
    FlakySecureStore m_store;
    std::shared_ptr<CuttableTransport> m_transport;
    FrameHarness m_wire;
    bool m_dead = false;

public:
    Program(ModelApi &api, MemorySecureStore &memory, StoreWeather &weather, LedgerServer &server)
        : m_store(memory)
        , m_transport(std::make_shared<CuttableTransport>())
        , m_wire(m_transport, server.baseUrl(), modelTimings())
        , session(api, m_store)
    {
        m_store.failWhen = [this, &weather](const QString &op, const QString &key) {
            if (m_dead || weather.locked)
                return true;
            if (!StoreWeather::isKept(key))
                return false;
            if (op == QLatin1String("read") && weather.keptReadsFail > 0) {
                --weather.keptReadsFail;
                return true;
            }
            if (op != QLatin1String("read") && weather.keptWritesFail > 0) {
                --weather.keptWritesFail;
                return true;
            }
            return false;
        };
        m_store.probeAnswer = weather.locked ? std::optional<bool>(false) : std::nullopt;
        api.wire = &m_wire;
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.clock = [] { return Clock::current().now(); };
        services.demo = true;
        env.today = [] { return Clock::current().now().date(); };
        env.books = &session.books();
        env.bindKeys = [](DataListPageBase *page) { bindSectionKeys(page); };
        // Files the forms save (an act's PDF) go nowhere: the model looks at the writes only.
        env.exports.api = &api;
        env.exports.demo = true;
        env.exports.saveToDownloads = discardSave;
        env.exports.openPath = [](const QString &) { return true; };
        services.kitEnv = &env;
        window = std::make_unique<QWidget>();
        window->resize(1440, 940);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        column->addWidget(stack);
        root = new QWidget;
        stack->setRoot(root);
        ServicesScope::attach(window.get(), &services);
        window->show();
    }

    // Starts as the program does and signs `login` in (a first start) or unlocks with the PIN (a stored
    // session); then, as the root view does after an unlock, checks the stored commands and shows the
    // pending dialog. False when the store is locked: the program shows that and can do nothing.
    bool start(const QString &login, const QString &password, const QString &pin)
    {
        awaitTask(finished(session.start()));
        if (session.stage() == SessionStage::StorageMissing)
            return false;
        if (session.stage() == SessionStage::LoggedOut)
            awaitTask(finished(session.login(login, password)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(pin, pin)));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(pin));
        if (session.stage() != SessionStage::Unlocked)
            return false;
        spawn(checkPending(), "pending-commands check");
        return true;
    }

    // The process dies: its windows go (their dialogs close as from outside), nothing more reaches the
    // network or the store. What it still runs ends on its own.
    void end()
    {
        m_dead = true;
        m_transport->cut = true;
        window.reset();
        settle();
    }
    bool dead() const { return m_dead; }

    // Whether the program has something under way that an event of its own will move on: a write on
    // the network (the session counts it), a status check that follows one, a page that polls the
    // owner's phone. What the model waits on, instead of a clock.
    bool working()
    {
        if (m_dead)
            return false;
        if (session.busy() > 0)
            return true;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (const KeyedWrite *w : top->findChildren<KeyedWrite *>())
                if (w->isBusy() || w->isChecking())
                    return true;
            for (const PhoneConfirmScreen *page : top->findChildren<PhoneConfirmScreen *>())
                if (page->isBusy() || page->isPolling())
                    return true;
        }
        return false;
    }

    FrameHarness &wire() { return m_wire; }

    SessionController session;
    AppPrefs prefs;
    Services services;
    KitEnv env;
    std::unique_ptr<QWidget> window;
    QPointer<PageStack> stack;
    QPointer<QWidget> root;

private:
    QCoro::Task<> checkPending()
    {
        QPointer<QWidget> context(window.get());
        SessionController *s = &session;
        std::vector<PendingOutcome> outcomes = co_await s->checkPending();
        if (context && !outcomes.empty() && s->stage() == SessionStage::Unlocked)
            co_await showPendingDialog(context.data(), *s, std::move(outcomes));
    }
};

} // namespace exactly_once_test
