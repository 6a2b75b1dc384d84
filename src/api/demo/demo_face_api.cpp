/*
 * Answers every face call with the frame's not-in-demo error, whatever the arguments. Each method
 * first awaits the frame's wait, so the error arrives through the coroutine when the caller awaits
 * it, after that wait has ended.
 */
#include "api/demo/demo_face_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/face.h"

namespace orv {

QCoro::Task<FaceStatus> DemoFaceApi::faceStatus()
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<FaceChallenge> DemoFaceApi::faceChallenge(FacePurpose purpose)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<FaceTicket> DemoFaceApi::faceVerify(QString challengeId, FaceFrames frames)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<FaceTicket> DemoFaceApi::faceEnroll(QString challengeId, FaceFrames frames, QString password)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
