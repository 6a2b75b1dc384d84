#pragma once

#include "api/api_error.h"
#include "api/models/face.h"
#include "screens/security/face_camera.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <optional>

class QVBoxLayout;

namespace orv {

class OrvApi;
struct Services;
enum class FaceDialogMode;

// The general settings' card of the user's face check: enrolled or not, whether settings changes need
// it, a face ticket held now, a lock; a button tests the check or enrols a face. It hides itself for
// good when the server has no face feature. Its face dialogs film with what `cameras` gives.
class FaceSettingsCard final : public QFrame
{
    Q_OBJECT
public:
    explicit FaceSettingsCard(OrvApi &api, FaceCameraSource cameras, QWidget *parent = nullptr);

    const std::optional<FaceStatus> &status() const { return m_status; }
    const std::optional<ApiError> &error() const { return m_error; }
    bool isLoading() const { return m_loading; }
    bool isHiddenForGood() const { return m_hidden; }

    QCoro::Task<> load();
    QCoro::Task<> openDialog(FaceDialogMode mode);
    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;

private:
    OrvApi &m_api;
    FaceCameraSource m_cameras;
    std::optional<FaceStatus> m_status;
    std::optional<ApiError> m_error;
    bool m_loading = true;
    bool m_hidden = false;
    bool m_started = false;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column;
};

// The card as the settings screen places it, filming with the services' camera.
QWidget *makeFaceSettingsCard(Services &services, QWidget *parent = nullptr);

} // namespace orv
