/*
 * Finds a widget for the face dialog to stand over, awaits the dialog and passes its ticket back
 * unchanged; nullopt means that no ticket was gained.
 */
#include "screens/security/face_gate.h"

#include "widgets/modal_place.h"

#include <QPointer>

namespace orv {

QCoro::Task<std::optional<FaceTicket>> FaceGate::prompt(OrvApi &api, FaceCameraSource cameras,
                                                        FaceRequirement requirement)
{
    ModalPlace *place = ModalPlace::current();
    if (!place || !place->anchor())
        co_return std::nullopt;
    // With no mode given, the dialog derives one from the requirement.
    std::optional<FaceTicket> ticket = co_await FaceVerifyDialog::show(
        place->anchor(), api, std::move(cameras), std::nullopt, std::move(requirement));
    co_return ticket;
}

QCoro::Task<std::optional<FaceTicket>> FaceGate::open(QWidget *context, OrvApi &api, FaceCameraSource cameras,
                                                      FaceDialogMode mode)
{
    ModalPlace *place = ModalPlace::of(context);
    // The caller's own widget serves when no modal place with an anchor is found.
    QWidget *anchor = place && place->anchor() ? place->anchor() : context;
    std::optional<FaceTicket> ticket =
        co_await FaceVerifyDialog::show(anchor, api, std::move(cameras), mode, std::nullopt);
    co_return ticket;
}

} // namespace orv
