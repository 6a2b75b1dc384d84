#pragma once

#include <functional>

namespace orv {

// What the live client reports about its answers for the session to act on. The session binds to this
// interface, never to the client's class; the demo server has none of these. Callbacks are fired
// without waiting for them; an unset one is skipped.
class SessionCallbacks
{
public:
    virtual ~SessionCallbacks() = default;

    std::function<void()> onUnauthorized;
    std::function<void()> onUnlockRequired;
    std::function<void()> onUpdateRequired;
    std::function<void(bool)> onOnline;
    std::function<void()> onForbidden;
    std::function<void()> onAccountBlocked;
};

} // namespace orv
