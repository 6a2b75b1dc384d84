#pragma once

#include "api/models/meetings.h"

#include <QDateTime>

#include <vector>

namespace orv {

// The demo's fixed meetings sample, reckoned in UTC from the moment the demo server was built: the
// upcoming meetings (one of them live) and a history of past meetings with attendance results.
struct FakeMeetings
{
    static std::vector<MeetingInfo> upcoming(const QDateTime &built);
    static std::vector<MeetingHistoryRow> history(const QDateTime &built);
    // The history's summary; fixed, not derived from the rows.
    static MeetingHistorySummary summary();
};

} // namespace orv
