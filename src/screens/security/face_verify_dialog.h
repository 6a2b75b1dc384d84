#pragma once

#include "api/models/face.h"
#include "widgets/orv_dialog.h"
#include "widgets/tone.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace orv {

class Btn;
class FaceCamera;
struct FaceCameraSource;
class FieldBox;
class OrvApi;
class PlainLabel;
enum class FaceCameraFailure;

// How a screen opens the face check.
enum class FaceDialogMode { Enroll, Verify };

// The text of a head-movement step: "face.step." + the step for the four known steps, else
// "face.step.other".
QString faceStepLabel(const QString &step);

// The waits of a face check; tests shorten them.
struct FaceDialogTimings
{
    std::chrono::milliseconds firstPause{1300};
    std::chrono::milliseconds pause{1000};
    std::chrono::milliseconds cameraTimeout{8000};
    std::chrono::milliseconds successDelay{700};
    // Multiplies the challenge's step time (1 in the program).
    double stepScale = 1.0;
};

// The modal dialog of one face check: enrols the user's face (with the password) or verifies it. The
// server leads with a liveness challenge; each step is filmed with the camera and the frames are sent.
// It closes with the server's ticket, or with none when the user closes or cancels it.
class FaceVerifyDialog final : public OrvDialog
{
    Q_OBJECT
public:
    enum class Mode { Enroll, Verify, HrOnly };
    enum class Phase { Ready, Working, Sending, Success, Error };

    // `sampleOffered`: when no camera is found, a picture drawn on this machine may stand in (demo
    // mode only).
    FaceVerifyDialog(QWidget *context, OrvApi &api, std::unique_ptr<FaceCamera> camera,
                     std::optional<FaceDialogMode> mode, std::optional<FaceRequirement> requirement,
                     FaceDialogTimings timings = defaultTimings(), bool sampleOffered = false);
    ~FaceVerifyDialog() override;

    // Shows the dialog over the window of `context` with a new camera of `cameras` and waits for its
    // end.
    static QCoro::Task<std::optional<FaceTicket>> show(QWidget *context, OrvApi &api,
                                                       FaceCameraSource cameras,
                                                       std::optional<FaceDialogMode> mode,
                                                       std::optional<FaceRequirement> requirement);
    static FaceDialogTimings defaultTimings();
    static void setDefaultTimings(FaceDialogTimings timings);

    Mode mode() const { return m_mode; }
    Phase phase() const { return m_phase; }
    const QStringList &steps() const { return m_steps; }
    int stepIndex() const { return m_stepIndex; }
    const std::optional<QString> &message() const { return m_message; }
    Tone tone() const { return m_tone; }
    const std::optional<QString> &passwordError() const { return m_passwordError; }
    std::optional<QDateTime> lockedUntil() const { return m_lockedUntil; }
    std::optional<FaceCameraFailure> cameraFailure() const { return m_cameraFailure; }
    bool canStart() const;
    const std::optional<FaceTicket> &result() const { return m_result; }
    FaceCamera *camera() const { return m_camera.get(); }
    QLineEdit *passwordField() const { return m_password; }

    // The start and retry buttons and Enter in the password field.
    QCoro::Task<> run();
    QCoro::Task<> startCamera();
    // Demo mode without a camera: films a picture drawn on this machine instead.
    void useSampleCamera();

    void done(int result) override;

private:
    bool alive() const;
    bool locked() const;
    void fail(const ApiError &error);
    void showMessage(const QString &message, Tone tone);
    void updateRing();
    void setPasswordError(std::optional<QString> error);
    void stopRing();
    void onLockTimer();
    void rebuildBody();
    void refresh();

    OrvApi &m_api;
    std::unique_ptr<FaceCamera> m_camera;
    FaceDialogTimings m_timings;
    bool m_sampleOffered;
    Mode m_mode;
    Phase m_phase = Phase::Ready;
    QStringList m_steps;
    int m_stepIndex = -1;
    bool m_capturing = false;
    std::optional<QString> m_message;
    Tone m_tone = Tone::Danger;
    std::optional<QString> m_passwordError;
    std::optional<QDateTime> m_lockedUntil;
    std::optional<FaceCameraFailure> m_cameraFailure;
    bool m_cameraStarting = false;
    // The banner holds the note of a camera retry (cleared once a camera starts).
    bool m_cameraNote = false;
    bool m_disposed = false;
    std::optional<FaceTicket> m_result;

    QVariantAnimation *m_ring;
    QTimer *m_cameraTimer;
    QTimer *m_lockTimer;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_preview = nullptr;
    QWidget *m_cameraView = nullptr;
    QWidget *m_mask = nullptr;
    QWidget *m_layers = nullptr;
    QWidget *m_stepsRow = nullptr;
    QWidget *m_note = nullptr;
    QWidget *m_actions = nullptr;
    QLineEdit *m_password = nullptr;
    FieldBox *m_passwordBox = nullptr;
    QVBoxLayout *m_noteSlot = nullptr;
    QVBoxLayout *m_stepsSlot = nullptr;
    QHBoxLayout *m_actionsRow = nullptr;
};

} // namespace orv
