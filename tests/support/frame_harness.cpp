#include "frame_harness.h"

#include <QStringList>

namespace orv::test {

ApiTimings fastTimings()
{
    using namespace std::chrono_literals;
    ApiTimings t;
    t.defaults = TransportTimeouts{400ms, 400ms, 400ms};
    t.downloadReceive = 2400ms;
    t.faceLong = 1200ms;
    t.inProgressWait = 30ms;
    t.retryStep = 20ms;
    return t;
}

void CallbackLog::bind(HttpOrvApi &api)
{
    api.onUnauthorized = [this] { ++unauthorized; };
    api.onUnlockRequired = [this] { ++unlockRequired; };
    api.onUpdateRequired = [this] { ++updateRequired; };
    api.onForbidden = [this] { ++forbidden; };
    api.onAccountBlocked = [this] { ++accountBlocked; };
    api.onOnline = [this](bool on) { online.push_back(on); };
}

QString CallbackLog::fired() const
{
    QStringList out;
    auto add = [&](int n, const char *name) {
        for (int i = 0; i < n; ++i)
            out << QString::fromLatin1(name);
    };
    add(unauthorized, "unauthorized");
    add(unlockRequired, "unlock");
    add(updateRequired, "update");
    add(forbidden, "forbidden");
    add(accountBlocked, "blocked");
    return out.join(u',');
}

} // namespace orv::test
