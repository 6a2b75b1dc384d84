// The memory figure of the program: starts the application as main does on the demo server (no
// latency), signs in as the demo accountant, sets a PIN, opens every section of the rail once, waits
// for the screens to settle, and prints the process's peak resident memory (VmHWM) in MB. Run it on
// the release build under Xvfb (bench/measure_startup.sh does both figures).
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/app_entry.h"
#include "app/orv_app.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/shell_controller.h"
#include "theme/orv_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template<class T>
void run(QCoro::Task<T> task)
{
    bool done = false;
    auto wrap = [](QCoro::Task<T> t, bool *flag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tour: %s\n", e.what());
        }
        *flag = true;
    };
    QCoro::Task<> w = wrap(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    orv::OrvTheme::light().apply(app);
    orv::DemoOptions demo;
    demo.latency = std::chrono::milliseconds(0);
    orv::AppEntry::Parts parts;
    parts.demo = true;
    parts.prefs = std::make_unique<orv::AppPrefs>();
    parts.api = std::make_unique<orv::FakeOrvApi>(demo);
    parts.store = std::make_unique<orv::MemorySecureStore>(true);
    orv::AppEntry entry(std::move(parts));
    QWidget window;
    auto *fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(entry.root());
    window.resize(1366, 800);
    window.show();

    run(entry.start());
    run(entry.session().login(QStringLiteral("zevardor"), QStringLiteral("lark")));
    if (entry.session().stage() == orv::SessionStage::PinSetup)
        run(entry.session().setPin(QStringLiteral("582014"), QStringLiteral("582014")));
    else if (entry.session().stage() == orv::SessionStage::Locked)
        run(entry.session().unlock(QStringLiteral("582014")));
    settle(500);
    if (entry.session().stage() != orv::SessionStage::Unlocked) {
        std::fprintf(stderr, "tour: not unlocked (%s)\n", qPrintable(orv::stageCode(entry.session().stage())));
        return 1;
    }
    int sections = 0;
    for (const orv::NavSection &row : orv::Nav::all()) {
        entry.root()->shell().open(row.idText());
        settle(300);
        ++sections;
    }
    settle(1000);
    // Switching between two sections already visited, with the repaint that follows: the figure the
    // shell's tests leave to this program.
    std::vector<double> switchMs;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        entry.root()->shell().open(i % 2 ? QStringLiteral("bank") : QStringLiteral("money"));
        QCoreApplication::processEvents();
        window.repaint();
        switchMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(switchMs.begin(), switchMs.end());
    std::printf("orv-tour sections %d peak-mb %.1f switch-median-ms %.1f switch-worst-ms %.1f\n", sections,
                peakKb() / 1024.0, switchMs[switchMs.size() / 2], switchMs.back());
    return 0;
}
