#pragma once

#include "api/models/period_close.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

// The checks of a day close or a month checklist: blockers, warnings and notes with their counts, each
// with an open button when its code has a place to fix it, and the checks of the last refusal below.
class PeriodChecksPanel final : public QFrame
{
    Q_OBJECT
public:
    PeriodChecksPanel(const QString &title, std::vector<PeriodCheck> checks,
                      std::optional<std::vector<PeriodCheck>> refusal,
                      std::function<void(const PeriodCheck &)> onOpen, QWidget *parent = nullptr);

    // The rows in the order shown (the main list, sorted by level).
    const std::vector<PeriodCheck> &shown() const { return m_shown; }

private:
    std::vector<PeriodCheck> m_shown;
};

} // namespace orv
