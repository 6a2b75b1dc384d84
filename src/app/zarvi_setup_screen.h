#pragma once

#include "app/auth_frame.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

class Btn;
class CheckItem;
class ErrorLine;

// The screen of the stage zarviSetup: the firm has this user set up the PIN (and maybe the face) in
// the staff phone app; this computer cannot. It shows what is missing and checks again on demand.
class ZarviSetupScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit ZarviSetupScreen(Services &services, QWidget *parent = nullptr);

    bool isChecking() const { return m_checking; }
    const std::optional<QString> &error() const { return m_error; }
    bool stillMissing() const { return m_stillMissing; }

    QCoro::Task<> recheck();

private:
    void render();

    CheckItem *m_pinItem;
    CheckItem *m_faceItem;
    ErrorLine *m_errorLine;
    Btn *m_recheck;
    Btn *m_logout;
    bool m_checking = false;
    std::optional<QString> m_error;
    bool m_stillMissing = false;
};

} // namespace orv
