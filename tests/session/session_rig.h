#pragma once

#include "fake_clock.h"
#include "flaky_secure_store.h"
#include "frame_harness.h"
#include "scripted_orv_api.h"
#include "session/memory_secure_store.h"
#include "session/pin_service.h"
#include "session/session_controller.h"

#include <QCoreApplication>
#include <QStringList>

#include <ostream>

// Readable failures: gtest prints a QString as UTF-16 code units otherwise.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace orv::test {

// A session controller over a scripted API and a memory store that behaves like a real one (every
// operation yields to the event loop), under a fake clock; it records every stage it notifies.
struct SessionRig
{
    SessionRig()
    {
        QObject::connect(&session, &SessionController::changed, [this] { stages << stageCode(session.stage()); });
    }
    // Background work still running must end before the API and the store go.
    ~SessionRig() { drain(); }

    template<class T>
    T run(QCoro::Task<T> task)
    {
        T value = awaitTask(std::move(task));
        drain();
        return value;
    }
    void run(QCoro::Task<void> task)
    {
        awaitTask(finished(std::move(task)));
        drain();
    }
    // Lets background work (device refresh, server logout, store removes) finish.
    static void drain()
    {
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    std::optional<QString> stored(const char *key) const
    {
        const auto it = memory.values().find(QString::fromLatin1(key));
        if (it == memory.values().end())
            return std::nullopt;
        return it->second;
    }
    void storeSession(const QString &token = QStringLiteral("tok-stored"))
    {
        auto &values = const_cast<std::map<QString, QString> &>(memory.values());
        values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
        values[QStringLiteral("orv.token")] = token;
        values[QStringLiteral("orv.user")] = QString::fromStdString(ScriptedOrvApi::defaultUser().toJson().dump());
    }

    QString stage() const { return stageCode(session.stage()); }
    QString noticeKeyText(const char *key) const { return tr(key); }

    // Signed out after a first start.
    void startSignedOut() { run(session.start()); }
    // Signed in on a device that has a PIN: locked.
    void signIn()
    {
        startSignedOut();
        run(session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass")));
    }
    void unlockNow()
    {
        signIn();
        run(session.unlock(QStringLiteral("258013")));
    }

    FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0))};
    MemorySecureStore memory;
    FlakySecureStore store{memory};
    ScriptedOrvApi api;
    SessionController session{api, store};
    QStringList stages;
};

inline ApiError apiError(const char *code, int status)
{
    return ApiError(QString::fromLatin1(code), QString(), status);
}

} // namespace orv::test
