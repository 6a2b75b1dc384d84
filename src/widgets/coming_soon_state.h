#pragma once

#include "widgets/state_box.h"

namespace orv {

// The box of a feature the server does not offer yet.
class ComingSoonState final : public StateBox
{
    Q_OBJECT
public:
    explicit ComingSoonState(bool compact = false, QWidget *parent = nullptr);
};

} // namespace orv
