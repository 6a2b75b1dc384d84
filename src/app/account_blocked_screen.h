#pragma once

#include "app/auth_frame.h"

namespace orv {

// The screen of the stage blocked: the server blocked the account. Its one action returns to the
// login with the notice "c.err.ACCOUNT_BLOCKED".
class AccountBlockedScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit AccountBlockedScreen(Services &services, QWidget *parent = nullptr);
};

} // namespace orv
