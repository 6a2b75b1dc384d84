#pragma once

#include "platform/file_saving.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

class QObject;

namespace orv {

class AlertCallWatcher;
class AppPrefs;
class FaceCamera;
struct KitEnv;
class MeetingsHub;
class OrvApi;
class SessionController;
class UpdateService;

// A service made on its first read and kept from then on. The factory is set once by the entry;
// shared ownership lets the service's type stay incomplete here.
template<class T>
class Lazy
{
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    bool made() const { return m_value != nullptr; }
    // Whether get() can give the service (made, or a factory is set).
    bool available() const { return m_value != nullptr || bool(m_factory); }
    bool hasFactory() const { return bool(m_factory); }
    // Makes the service on the first call; throws std::logic_error when no factory was set.
    T &get()
    {
        if (!m_value) {
            if (!m_factory)
                throw std::logic_error("a lazily made service was read before its factory was set");
            m_value = m_factory();
        }
        return *m_value;
    }

private:
    Factory m_factory;
    std::shared_ptr<T> m_value;
};

// The services of one window, filled once by the entry and handed to every screen through
// ServicesScope. Widget-side services (the meetings hub, the alert-call watcher) are made on first
// read by factories the application sets; the file functions and the face camera are seams the
// application fills.
struct Services
{
    // Writes a file into the user's Downloads folder (else Documents), readable by whom the readers
    // say; gives the saved path.
    SaveToDownloads saveToDownloads;
    // Shows a saved file in the file explorer; false when no program could be started for it.
    std::function<bool(const QString &path)> openPath;
    OrvApi *api = nullptr;
    SessionController *session = nullptr;
    AppPrefs *prefs = nullptr;
    UpdateService *update = nullptr;
    Lazy<MeetingsHub> meetings;
    Lazy<AlertCallWatcher> alerts;
    // The clock time-dependent screens read.
    std::function<QDateTime()> clock;
    // Makes the face check's camera; Qt Multimedia's when empty. Tests give a fake one.
    std::function<std::unique_ptr<FaceCamera>()> faceCamera;
    // Demo mode: among other things, the face check may film a drawn picture when no camera is found.
    bool demo = false;
    // What the kit's list pages, toolbars, export buttons and date defaults read of these services
    // (widgets/kit_env.h): set by the entry, or by a test with its own date; none gives the kit's
    // defaults. The setter keeps it alive as long as the screens built over these services.
    const KitEnv *kitEnv = nullptr;

    // Today on the firm's clock (the business day), from the process clock; the machine's zone decides nothing.
    static QDate today();
};

// Carries one Services record down the object tree: the root object holds it, and any object below
// finds it through its parents.
class ServicesScope
{
public:
    static void attach(QObject *root, Services *services);
    // The record of the nearest scope above (or at) the object, or null.
    static Services *find(const QObject *object);
    // The same, where a scope must exist: throws std::logic_error without one.
    static Services &of(const QObject *object);
};

// Short form of ServicesScope::of.
inline Services &svc(const QObject *object)
{
    return ServicesScope::of(object);
}

} // namespace orv
