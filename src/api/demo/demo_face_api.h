#pragma once

#include "api/orv_face_api.h"

namespace orv {

class DemoFrame;

// Face checks of the demo server: liveness challenges, enrolment and verification, the lock after
// repeated failures and the ticket the face gate keeps.
class DemoFaceApi : public virtual OrvFaceApi
{
public:
    QCoro::Task<FaceStatus> faceStatus() override;
    QCoro::Task<FaceChallenge> faceChallenge(FacePurpose purpose) override;
    QCoro::Task<FaceTicket> faceVerify(QString challengeId, FaceFrames frames) override;
    QCoro::Task<FaceTicket> faceEnroll(QString challengeId, FaceFrames frames, QString password) override;

protected:
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
