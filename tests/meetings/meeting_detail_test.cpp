/*
 * Builds the detail dialog of a past meeting from a fixed row and checks which of its figures are
 * drawn in a highlight colour. Both tests take their row from one helper, which varies only the
 * result, the camera-off seconds and the failed face checks. The colour test then looks up a text
 * line in the dialog by object name and compares its colour with the one expected. The picture
 * test shows the same dialog once per language, checks its width and saves it as an image.
 */
#include "fake_meetings_api.h"
#include "l10n/l10n.h"
#include "screens/meetings/meeting_history_detail.h"
#include "support/lang_guard.h"
#include "widgets/text_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace meeting_detail_test {

using namespace orv;
using namespace orv::test;

// The figures agree with each other: 3500 - 600 gives 2900 s attended, 3600 - 120 gives 3480 s of
// meeting, and 2900 / 3480 is 83 percent. Change them together.
MeetingHistoryRow sampleRow(MeetingResult result, qint64 cameraOff, qint64 faceFailed)
{
    MeetingHistoryRow r;
    r.meetingId = 12;
    r.rawTitle = QStringLiteral("Oylik yakunlari — moliya kengashi");
    r.result = result;
    r.hostName = QStringLiteral("Rahimov Anvar");
    const QDateTime start(QDate(2026, 3, 2), QTime(4, 0), QTimeZone::utc());
    r.scheduledAt = start;
    r.startedAt = start.addSecs(120);
    r.endedAt = start.addSecs(3600);
    r.joinedAt = start.addSecs(600);
    r.leftAt = start.addSecs(3500);
    r.attendedSeconds = 2900;
    r.meetingDurationSeconds = 3480;
    r.plannedSeconds = 3600;
    r.attendancePercent = 83;
    r.joinsCount = 2;
    r.cameraOffSeconds = cameraOff;
    r.faceChecksPassed = 14;
    r.faceChecksFailed = faceFailed;
    r.hasRecording = true;
    r.canViewRecording = true;
    return r;
}

// A key without a matching line gives an invalid colour, which equals no highlight. A case that
// expects no highlight would therefore pass with a misspelt key, so each key also needs a case
// that expects one.
QColor valueColor(const MeetingHistoryDetailDialog &dialog, const QString &key)
{
    auto *line = dialog.findChild<TextLine *>(QStringLiteral("detail-") + key);
    return line ? line->color() : QColor();
}

TEST(MeetingHistoryDetail, FiguresAreHighlightedOnlyPastTheirLimits)
{
    FakeMeetingsApi api;
    QWidget context;
    const QColor brown(0x8A, 0x4D, 0x06);
    const QColor darkRed(0xA3, 0x20, 0x2F);
    const QColor orange(0xEA, 0x58, 0x0C);
    struct Case
    {
        MeetingResult result;
        qint64 cameraOff;
        qint64 faceFailed;
        QString key;
        QColor color;
        bool highlighted;
    };
    // The camera limit is inclusive: 60 s stays plain and 61 s is highlighted, while a single
    // failed face check is enough. The join and leave times are the same in every row, so for
    // those two lines the result alone decides.
    const std::vector<Case> cases{
        {MeetingResult::Attended, 60, 0, QStringLiteral("camOff"), brown, false},
        {MeetingResult::Attended, 61, 0, QStringLiteral("camOff"), brown, true},
        {MeetingResult::Attended, 0, 0, QStringLiteral("face"), darkRed, false},
        {MeetingResult::Attended, 0, 1, QStringLiteral("face"), darkRed, true},
        {MeetingResult::Late, 0, 0, QStringLiteral("firstJoin"), brown, true},
        {MeetingResult::Attended, 0, 0, QStringLiteral("firstJoin"), brown, false},
        {MeetingResult::LeftEarly, 0, 0, QStringLiteral("lastLeave"), orange, true},
    };
    for (const Case &c : cases) {
        MeetingHistoryDetailDialog dialog(&context, sampleRow(c.result, c.cameraOff, c.faceFailed), api);
        EXPECT_EQ(valueColor(dialog, c.key) == c.color, c.highlighted)
            << c.key.toStdString() << " " << c.cameraOff << " " << c.faceFailed;
    }
}

// Pictures of the dialog in the three languages, written only when ORV_SNAP_DIR is set.
TEST(MeetingHistoryDetail, PicturesInEveryLanguage)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    FakeMeetingsApi api;
    QWidget context;
    context.resize(1366, 800);
    // Saving a pixmap does not create folders, so the target folder has to exist first.
    QDir().mkpath(dir + QStringLiteral("/meetings"));
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        MeetingHistoryDetailDialog dialog(&context, sampleRow(MeetingResult::Late, 95, 1), api);
        dialog.show();
        // Handling one event can post others, such as layout and paint requests, so several rounds
        // run before measuring and grabbing.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_LE(dialog.width(), 560);
        // The number in the name is the enum value of the language, so reordering AppLang renames
        // the pictures.
        const QString name = QStringLiteral("%1/meetings/detail-%2.png").arg(dir).arg(int(lang));
        EXPECT_TRUE(dialog.grab().save(name));
        dialog.close();
    }
}

} // namespace meeting_detail_test
