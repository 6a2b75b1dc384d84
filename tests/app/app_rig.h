#pragma once

#include "app/app_entry.h"
#include "app/orv_app.h"
#include "fake_clock.h"
#include "frame_harness.h"
#include "gate.h"
#include "l10n/l10n.h"
#include "scripted_orv_api.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "update/update_service.h"
#include "wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace orv::test {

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
        parts.updateSeams.installFolder = [this] { return updateDir.path(); };
        parts.updateSeams.download = [this](QUrl url, QString target, ResumableDownload::Progress progress) {
            return fakeDownload(std::move(url), std::move(target), std::move(progress));
        };
        entry = std::make_unique<AppEntry>(std::move(parts));
        // Pictures and pixel reads see the final screen at once.
        entry->root()->setFadeScreens(false);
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

    static QDateTime startTime() { return QDateTime(QDate(2025, 3, 10), QTime(9, 0)); }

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
        if (!button)
            return;
        // A screen that became current in this pass of the event loop is laid out by a posted
        // request; until then its buttons have no size and a click lands nowhere. A person can only
        // press what has been drawn, so the layout runs first (nested layouts ask again as their
        // parents settle).
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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

    // The installer download: held at `downloadGate` when set, then reports half and all of
    // `downloadTotal` (nothing when it is 0: a server without sizes) and writes `installer`.
    QCoro::Task<void> fakeDownload(QUrl url, QString target, ResumableDownload::Progress progress)
    {
        downloads << url.toString();
        if (downloadGate)
            co_await downloadGate->wait();
        if (downloadTotal > 0)
            progress(downloadTotal / 2, downloadTotal);
        if (halfGate)
            co_await halfGate->wait();
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the installer");
        f.write(installer);
        if (downloadTotal > 0)
            progress(downloadTotal, downloadTotal);
    }

    // Answers GET /v1/app/config with the offer (none when null); every other unscripted request as
    // before.
    void serveOffer(const Json &offer)
    {
        auto previous = api->transport->handler;
        api->transport->handler = [previous, offer](const HttpRequest &r) {
            if (r.url.path() != u"/v1/app/config")
                return previous(r);
            Json body = Json::object();
            body["data"] = Json::object();
            if (!offer.is_null())
                body["data"]["apps"]["orvanta"] = offer;
            return FakeReply::json(200, body);
        };
    }

    bool probeWorks = true;
    QTemporaryDir updateDir;
    Gate *downloadGate = nullptr;
    Gate *halfGate = nullptr;
    qint64 downloadTotal = 1000;
    QByteArray installer = QByteArray(1000, 'x');
    QStringList downloads;
    FakeClock clock{startTime()};
    ScriptedOrvApi *api = nullptr;
    MemorySecureStore *memory = nullptr;
    AppPrefs *prefs = nullptr;
    std::unique_ptr<AppEntry> entry;
    std::unique_ptr<QWidget> window;
    QStringList started;
    std::vector<int> quits;
};

} // namespace orv::test
