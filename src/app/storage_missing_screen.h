#pragma once

#include "app/auth_frame.h"

namespace orv {

// The screen of the stage storageMissing: the OS credential store cannot be used, so no session can
// be kept. It tells how to install one; nothing else runs until the next start.
class StorageMissingScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit StorageMissingScreen(Services &services, QWidget *parent = nullptr);
};

} // namespace orv
