#pragma once

#include "api/models/face.h"
#include "screens/security/face_camera.h"
#include "screens/security/face_verify_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace orv {

class OrvApi;

// The one entry to the face check: finds the place to show the face dialog and hands back its result.
// It keeps no state; every call shows its own dialog.
class FaceGate
{
public:
    FaceGate() = delete;

    // For callers without a screen of their own (a request the server refused for want of a face
    // check, an unlock): the dialog stands over the window's modal place, so it works over the shell
    // and over the lock screen alike. Without a window (starting, closing) it answers none at once and
    // shows nothing. The dialog's mode follows the requirement. The dialog films with what `cameras`
    // gives, as with open().
    static QCoro::Task<std::optional<FaceTicket>> prompt(OrvApi &api, FaceCameraSource cameras,
                                                         FaceRequirement requirement);
    // For a screen that starts a check on the user's request, in the given mode.
    static QCoro::Task<std::optional<FaceTicket>> open(QWidget *context, OrvApi &api,
                                                       FaceCameraSource cameras, FaceDialogMode mode);
};

} // namespace orv
