#pragma once

#include "app/auth_frame.h"

namespace orv {

// The screen of the stage starting: the backdrop, the logo and a small progress ring; no text.
class SplashScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit SplashScreen(Services &services, QWidget *parent = nullptr);
};

} // namespace orv
