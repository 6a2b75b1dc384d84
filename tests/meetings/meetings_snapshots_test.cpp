/*
 * Renders the meetings view with sample data and saves PNG pictures of the upcoming tab and of an
 * empty history in three languages. Fixed meetings and a fake clock at kNow keep the countdowns
 * the same from run to run. The language has to be set before the view is built, and the view has
 * to settle before it is grabbed.
 */
#include "fake_meetings_api.h"
#include "l10n/l10n.h"
#include "screens/meetings/meetings_controllers.h"
#include "screens/meetings/meetings_view.h"
#include "support/fake_clock.h"
#include "support/lang_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace meetings_snapshots_test {

using namespace orv;
using namespace orv::test;

const QDateTime kNow(QDate(2026, 3, 10), QTime(4, 0), QTimeZone::utc());

void settleView()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Flushed last, because processEvents leaves deferred deletions undone and a replaced widget
    // could otherwise still be in the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<MeetingInfo> sampleMeetings()
{
    auto live = meetingAt(1, MeetingStatus::Live, kNow.addSecs(-900), QStringLiteral("Oylik yakunlari — moliya kengashi"));
    // The meeting was due 900 seconds ago and started 840 seconds ago, so it began a minute late.
    live.startedAt = kNow.addSecs(-840);
    live.hostName = QStringLiteral("Rahimov Anvar");
    live.recording = true;
    live.participantsCount = 14;
    live.joinedCount = 9;
    live.description = QStringLiteral("Sentabr tushumlari va oylik toʻlovlari");
    auto soon = meetingAt(2, MeetingStatus::Scheduled, kNow.addSecs(600), QStringLiteral("Kassa va bank: haftalik solishtirish"));
    soon.hostName = QStringLiteral("Usmonova Dilnoza");
    soon.participantsCount = 6;
    soon.durationMin = 30;
    auto later = meetingAt(3, MeetingStatus::Scheduled, kNow.addDays(2), QStringLiteral("Yillik byudjet loyihasi"));
    later.participantsCount = 11;
    later.faceCheck = false;
    return {live, soon, later};
}

// Pictures of the section in the three languages at 1366 × 800, written only when ORV_SNAP_DIR is set;
// the section must never be wider than the window.
TEST(MeetingsSnapshots, UpcomingAndEmptyHistoryInEveryLanguage)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    QDir().mkpath(dir + QStringLiteral("/meetings"));
    FakeClock clock(kNow);
    FakeMeetingsApi api;
    api.onMine = [] { return sampleMeetings(); };
    api.onHistory = [](const MeetingHistoryQuery &q) {
        MeetingHistoryPage page;
        page.page = q.page;
        page.perPage = q.perPage;
        // The page gets summary figures but no rows, so the empty list is drawn while the summary
        // still has values, such as 33600 seconds attended.
        page.summary.meetings = 12;
        page.summary.attendedSeconds = 9 * 3600 + 20 * 60;
        page.summary.missed = 1;
        page.summary.late = 2;
        return page;
    };
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        // Declared before the view, so the guard is destroyed after it and the language holds for
        // the view's whole life.
        LangGuard guard(lang);
        MeetingsView view(api, nullptr);
        view.resize(1366 - 72, 800 - 56);
        view.show();
        settleView();
        EXPECT_LE(view.sizeHint().width(), 1366) << int(lang);
        EXPECT_TRUE(view.grab().save(QStringLiteral("%1/meetings/upcoming-%2.png").arg(dir).arg(int(lang))));
        view.select(1);
        settleView();
        EXPECT_TRUE(view.grab().save(QStringLiteral("%1/meetings/history-empty-%2.png").arg(dir).arg(int(lang))));
    }
}

} // namespace meetings_snapshots_test
