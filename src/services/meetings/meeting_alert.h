#pragma once

#include "api/models/meetings.h"

#include <functional>
#include <vector>

class QWidget;

namespace orv {

enum class MeetingAlertKind { Invited, Reminder, Started };

// One banner to show; `batch` holds every new meeting of a grouped invitation, else it is empty.
struct MeetingAlert
{
    MeetingAlertKind kind = MeetingAlertKind::Invited;
    MeetingInfo meeting;
    QList<MeetingInfo> batch;
};

// Where the invitation watcher's banners show. The watcher decides what to announce; the window's
// banner cards (screens/meetings/meeting_banners.h), which the composition root hands it, show it.
class MeetingBannerView
{
public:
    virtual ~MeetingBannerView() = default;

    // Shows `alert` over `overlay` (the window's modal place anchor); the two actions are the
    // banner's join and open-the-section buttons.
    virtual void show(QWidget *overlay, const MeetingAlert &alert, std::function<void()> onJoin,
                      std::function<void()> onOpen) = 0;
    // Drops the banners whose meeting is gone, and started banners whose meeting is no longer live.
    virtual void sync(const std::vector<MeetingInfo> &meetings) = 0;
    virtual void clear() = 0;
    // The alerts shown, newest first.
    virtual std::vector<MeetingAlert> alerts() const = 0;
};

} // namespace orv
