#pragma once

#include "app/app_entry.h"
#include "app/orv_app.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "l10n/l10n.h"
#include "scripted_orv_api.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "update/update_service.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace orv::test {

// Runs the event loop until the condition holds or `ms` pass; whether it holds.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void drain()
{
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

template<class W = QWidget>
W *find(QWidget *root, const QString &key)
{
    return root ? root->findChild<W *>(key) : nullptr;
}

// The whole application as main builds it, over a scripted server, a memory store and memory
// preferences, in a 1280 × 800 window, under a fixed clock. The update service never touches the
// machine: its download, folder, pauses, process start and exit are recorded instead.
struct AppRig
{
    explicit AppRig(bool storeWorks = true, std::unique_ptr<OrvApi> customApi = nullptr, bool demo = false)
        : probeWorks(storeWorks)
    {
        AppEntry::Parts parts;
        parts.demo = demo;
        parts.prefs = std::make_unique<AppPrefs>();
        prefs = parts.prefs.get();
        if (customApi) {
            parts.api = std::move(customApi);
        } else {
            auto scripted = std::make_unique<ScriptedOrvApi>();
            api = scripted.get();
            parts.api = std::move(scripted);
        }
        auto store = std::make_unique<MemorySecureStore>(probeWorks);
        memory = store.get();
        parts.store = std::move(store);
        parts.updateSeams.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> {
            return QCoro::sleepFor(std::chrono::milliseconds(0));
        };
        parts.updateSeams.startDetached = [this](const QString &p, const QStringList &) {
            started << p;
            return true;
        };
        parts.updateSeams.quit = [this](int code) { quits.push_back(code); };
        parts.updateSeams.installFolder = [] { return QString(); };
        entry = std::make_unique<AppEntry>(std::move(parts));
        window = std::make_unique<QWidget>();
        auto *fill = new QVBoxLayout(window.get());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(entry->root());
        window->resize(1280, 800);
        window->show();
    }

    ~AppRig()
    {
        L10n::setLang(AppLang::Uz);
        drain();
        window.reset();
        drain();
    }

    SessionController &session() const { return entry->session(); }
    OrvApp &root() const { return *entry->root(); }
    QWidget *screen() const { return root().screen(); }
    QString key() const { return root().screenKey(); }
    SessionStage stage() const { return session().stage(); }

    void start()
    {
        awaitTask(finished(entry->start()));
        drain();
    }
    // Signed in and locked.
    void signIn()
    {
        start();
        awaitTask(finished(session().login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
        drain();
    }
    void unlock()
    {
        signIn();
        awaitTask(session().unlock(QStringLiteral("258013")));
        drain();
    }

    template<class W = QWidget>
    W *find(const QString &key) const
    {
        return test::find<W>(window.get(), key);
    }
    void click(const QString &key) const
    {
        auto *button = find<QAbstractButton>(key);
        EXPECT_NE(button, nullptr) << key.toStdString();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(const QString &key, const QString &text) const
    {
        auto *field = find<QLineEdit>(key);
        EXPECT_NE(field, nullptr) << key.toStdString();
        if (field) {
            field->setFocus();
            QTest::keyClicks(field, text);
        }
    }

    bool probeWorks = true;
    FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0))};
    ScriptedOrvApi *api = nullptr;
    MemorySecureStore *memory = nullptr;
    AppPrefs *prefs = nullptr;
    std::unique_ptr<AppEntry> entry;
    std::unique_ptr<QWidget> window;
    QStringList started;
    std::vector<int> quits;
};

} // namespace orv::test
