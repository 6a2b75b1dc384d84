#pragma once

#include "api/orv_api.h"

#include <functional>

namespace orv {

class SessionCallbacks;
class SessionController;

// Wires the live client's session callbacks to the session (and the update check). Made once at
// start, never undone; the API object and the session live for the process. The face callbacks are
// bound apart (bindFaceCallbacks), for the live client and the demo server alike.
//  401 → expire; UNLOCK_REQUIRED → lock ("lock.subtitle"); update required → updateCheck;
//  online → setOnline; 403 → onForbidden; account blocked → accountBlocked.
void bindHttpCallbacks(SessionCallbacks &api, SessionController &session, std::function<void()> updateCheck);

// For the live client and the demo server alike: a face check a request demands runs only while the
// window is unlocked (in any other stage the request gets none at once, without a dialog); the unlock
// runs it without that test; and whenever the session leaves the unlocked stage the kept face ticket
// is forgotten.
void bindFaceCallbacks(OrvApi &api, SessionController &session, OrvApi::FaceRequiredHandler facePrompt);

} // namespace orv
