// The program orvanta: the process, the main window and the event loop. It picks the API object and
// the secure store (the demo server and an in-memory store with ORV_DEMO=1, the live client and the
// OS credential store otherwise) and hands everything else to the application's entry.
#include "host_window.h"

#include "api/http/http_orv_api.h"
#include "app/app_entry.h"
#include "app/orv_app.h"
#include "platform/platform.h"
#include "platform/spawn.h"
#include "platform/view_copy.h"
#include "screens/meetings/room/room_pages.h"
#include "platform/win32/command_line.h"
#include "platform/win32/console.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/os_secure_store.h"
#include "theme/orv_theme.h"

#ifdef ORV_WITH_DEMO
#include "api/demo/fake_orv_api.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif
#include <string>
#include <vector>

namespace {

// ORV_STARTUP_PROBE=1: prints the milliseconds from the process start to the login screen's first
// frame once the event loop is free again (the screen then takes input), and ends the program. Used
// to measure the start-up; does nothing otherwise.
class StartupProbe final : public QObject
{
public:
    explicit StartupProbe(qint64 processStartMs) : m_start(processStartMs) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->objectName() == u"login-screen") {
            m_done = true;
            QTimer::singleShot(0, this, [this] {
                const qint64 ms = QDateTime::currentMSecsSinceEpoch() - m_start;
                std::fprintf(stdout, "orv-startup-ms %lld\n", static_cast<long long>(ms));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    qint64 m_start;
    bool m_done = false;
};

// The process's start time in milliseconds since the epoch, from /proc where there is one.
qint64 processStartMs()
{
#ifdef Q_OS_LINUX
    if (FILE *f = std::fopen("/proc/self/stat", "r")) {
        char buf[1024] = {};
        const std::size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
        std::fclose(f);
        const std::string stat(buf, n);
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos) {
            // Field 22 (starttime, in clock ticks since boot) is the 20th after the closing parenthesis.
            std::size_t pos = close + 2;
            for (int field = 3; field < 22 && pos != std::string::npos; ++field)
                pos = stat.find(' ', pos) + 1;
            const long long ticks = std::stoll(stat.substr(pos));
            double uptime = 0;
            if (FILE *u = std::fopen("/proc/uptime", "r")) {
                if (std::fscanf(u, "%lf", &uptime) != 1)
                    uptime = 0;
                std::fclose(u);
            }
            const double startSecsAgo = uptime - double(ticks) / double(sysconf(_SC_CLK_TCK));
            return QDateTime::currentMSecsSinceEpoch() - qint64(startSecsAgo * 1000);
        }
    }
#endif
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 started = processStartMs();
#ifdef Q_OS_WIN
    orv::win32::setUpConsole();
    orv::win32::ComApartment com;
    // The application reads no argument; the host hands them over converted, as its contract says.
    const std::vector<std::string> arguments = orv::win32::collectArguments();
#else
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
    (void)arguments;

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Q-SOLMI"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.32+45"));
    orv::OrvTheme::light().apply(app);

    StartupProbe probe(started);
    if (qgetenv("ORV_STARTUP_PROBE") == "1")
        app.installEventFilter(&probe);

    orv::AppEntry::Parts parts;
    parts.demo = orv::AppEntry::demoRequested();
    parts.prefs = orv::AppPrefs::load();
#ifdef ORV_WITH_DEMO
    if (parts.demo) {
        parts.api = std::make_unique<orv::FakeOrvApi>();
        parts.store = std::make_unique<orv::MemorySecureStore>(true);
    }
#else
    if (parts.demo) {
        std::fprintf(stderr, "orvanta: this build has no demo server; starting the live client\n");
        parts.demo = false;
    }
#endif
    if (!parts.demo) {
        parts.api = std::make_unique<orv::HttpOrvApi>();
        parts.store = std::make_unique<orv::OsSecureStore>();
    }

    // Copies of attachments a run before left for the viewer (a crash, a viewer still open then).
    const QString viewCopies = orv::Platform::current().viewCopyFolder();
    orv::view_copy::sweepAtStart(viewCopies);

    orv::AppEntry entry(std::move(parts));
    orv::HostWindow window(entry.root());
    window.showWhenReady();
    orv::spawn(entry.start(), "start-up");
    const int code = app.exec();
    // A call still open when the window closed leaves the meeting first (the server's leave is capped
    // at a few seconds), so the others do not see a participant who is gone. The main loop has ended:
    // this is the program's last turn of events, not one nested in another.
    if (orv::roomPageOpen())
        QCoro::waitFor(orv::leaveOpenRoomsForExit());
    orv::view_copy::sweepAtExit(viewCopies);
    return code;
}
