#pragma once

#include "api/ordered_map.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace orv {

struct FaceStatus;
struct FaceChallenge;
struct FaceTicket;
enum class FacePurpose;

// Camera frames of a face check: step name → JPEG images, in capture order.
using FaceFrames = OrderedMap<QList<QByteArray>>;

// Face verification: enrolment state, a liveness challenge, and verification or enrolment with the
// captured frames, which gives a ticket that later requests carry.
class OrvFaceApi
{
public:
    virtual ~OrvFaceApi() = default;

    virtual QCoro::Task<FaceStatus> faceStatus() = 0;
    virtual QCoro::Task<FaceChallenge> faceChallenge(FacePurpose purpose) = 0;
    virtual QCoro::Task<FaceTicket> faceVerify(QString challengeId, FaceFrames frames) = 0;
    virtual QCoro::Task<FaceTicket> faceEnroll(QString challengeId, FaceFrames frames, QString password) = 0;
};

} // namespace orv
