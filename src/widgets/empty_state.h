#pragma once

#include "widgets/state_box.h"

#include <functional>

namespace orv {

// Nothing to show: the standard empty box, or, when the user's filters emptied the list, the filtered
// box with a reset button (when onReset is given).
class EmptyState final : public StateBox
{
    Q_OBJECT
public:
    explicit EmptyState(bool filtered = false, const QString &title = {}, std::function<void()> onReset = {},
                        bool compact = false, QWidget *parent = nullptr);
};

} // namespace orv
