#pragma once

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/face.h"
#include "platform/clock.h"
#include "screens/security/face_camera.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv::test {

// What a fake camera saw, kept apart from the camera so a test can read it after the dialog that
// owned the camera is gone.
struct FakeCameraLog
{
    int starts = 0;
    int stops = 0;
    std::vector<int> grabWidths;
};

// A camera without a device: ready as soon as it starts (unless told otherwise), and every grab gives
// the bytes `frame` makes of its index (empty for no frame).
class FakeFaceCamera final : public FaceCamera
{
public:
    explicit FakeFaceCamera(std::shared_ptr<FakeCameraLog> log = std::make_shared<FakeCameraLog>())
        : log(std::move(log))
    {
    }

    std::shared_ptr<FakeCameraLog> log;
    bool readyOnStart = true;
    std::optional<FaceCameraFailure> failStart;
    std::function<QByteArray(int index)> frame;

    QCoro::Task<> start() override
    {
        ++log->starts;
        if (failStart)
            throw FaceCameraException(*failStart);
        if (readyOnStart)
            setReady(true);
        co_return;
    }
    void stop() override
    {
        ++log->stops;
        setReady(false);
    }
    QCoro::Task<QByteArray> grab(int targetWidth) override
    {
        const int index = int(log->grabWidths.size());
        log->grabWidths.push_back(targetWidth);
        const std::function<QByteArray(int)> make = frame;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return make ? make(index) : QByteArray("jpeg-frame");
    }
    QWidget *buildPreview(QWidget *parent) override { return new QWidget(parent); }
    void makeReady(bool ready) { setReady(ready); }
};

// The demo server with its face operations scripted: each call is logged ("challenge settings",
// "verify", "enroll <password>") and answered by the script, which may throw an ApiError.
class ScriptedFaceApi final : public FakeOrvApi
{
public:
    explicit ScriptedFaceApi(DemoOptions options)
        : FakeOrvApi(std::move(options))
    {
    }

    QStringList calls;
    FaceFrames lastFrames;
    // The status the card reads; a throwing script refuses.
    std::function<FaceStatus()> onStatus;
    std::optional<FaceTicket> issued;
    std::function<FaceChallenge(FacePurpose)> onChallenge;
    std::function<FaceTicket()> onSend;
    // Holds the send until the flag turns false.
    std::shared_ptr<bool> holdSend;

    static FaceChallenge quickChallenge(QStringList steps = {QStringLiteral("center")})
    {
        FaceChallenge c;
        c.challengeId = QStringLiteral("ch-1");
        c.steps = std::move(steps);
        c.stepSeconds = 0.05;
        c.fps = 60;
        c.maxFramesPerStep = 3;
        return c;
    }

    // A card of an ended test may still be reading when the fake goes: its answer then touches nothing.
    ~ScriptedFaceApi() override { *m_alive = false; }

    QCoro::Task<FaceStatus> faceStatus() override
    {
        calls << QStringLiteral("status");
        const std::shared_ptr<bool> alive = m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!*alive)
            co_return FaceStatus();
        co_return onStatus ? onStatus() : FaceStatus();
    }
    std::optional<FaceTicket> heldFaceTicket() const override { return issued; }

    QCoro::Task<FaceChallenge> faceChallenge(FacePurpose purpose) override
    {
        calls << QStringLiteral("challenge ") + QString::fromUtf8(codeView(purpose).data(), qsizetype(codeView(purpose).size()));
        const std::shared_ptr<bool> alive = m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!*alive)
            co_return quickChallenge();
        co_return onChallenge ? onChallenge(purpose) : quickChallenge();
    }
    QCoro::Task<FaceTicket> faceVerify(QString challengeId, FaceFrames frames) override
    {
        calls << QStringLiteral("verify");
        lastFrames = frames;
        co_return co_await answer();
    }
    QCoro::Task<FaceTicket> faceEnroll(QString challengeId, FaceFrames frames, QString password) override
    {
        calls << QStringLiteral("enroll ") + password;
        lastFrames = frames;
        co_return co_await answer();
    }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QCoro::Task<FaceTicket> answer()
    {
        const std::shared_ptr<bool> hold = holdSend;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (hold && *hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (onSend)
            co_return onSend();
        issued = FaceTicket{QStringLiteral("face-ticket"), Clock::current().now().addSecs(300)};
        co_return *issued;
    }
};

inline ApiError faceRefusal(const char *code, Json details = Json::object(), int status = 422)
{
    return ApiError(QString::fromLatin1(code), QStringLiteral("refused"), status, std::move(details));
}

} // namespace orv::test
