#pragma once

#include "app/auth_frame.h"

class QProgressBar;

namespace orv {

class PlainLabel;

// Stands in place of the shell while the server requires a newer build than ours: the demand, the
// offer once known, the download's progress and a check for updates.
class UpdateRequiredScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(Services &services, QWidget *parent = nullptr);

private:
    void render();

    PlainLabel *m_offer;
    QProgressBar *m_bar;
};

} // namespace orv
