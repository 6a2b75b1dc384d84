/*
 * Checks the rules that shape the call view by calling them directly with fixed values: the tile
 * grid, initials and avatar colours, tile fields and their order, the choice of the shown screen
 * share, and the mapping of disconnect and quality codes. The tests share no state and need no
 * room, so a failure points at one rule.
 */
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/meetings/room/call_state.h"
#include "screens/meetings/room/meeting_room_view.h"
#include "support/lang_guard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace call_rules_test {

using namespace orv;
using namespace orv::test;

TEST(CallGridRule, PicksTheWidestTilesAndFallsBackToFourScrollingColumns)
{
    struct Case
    {
        int n;
        double w, h;
        int columns;
        double tileW, tileH;
        bool scrolls;
    };
    // The expected sizes fit a gap of 12 between tiles and a 16:9 shape. Two tiles in 1000 x 600:
    // side by side each is (1000 - 12) / 2 = 494 wide, stacked each is (600 - 12) / 2 = 294 high
    // and 294 * 16 / 9 = 522.67 wide, so one column wins. Twelve in 700 x 400 take four columns of
    // (700 - 36) / 4 = 166. A single tile fills the whole area, whatever its shape.
    const std::vector<Case> cases{
        {1, 900, 500, 1, 900, 500, false},        {2, 1000, 600, 1, 522.67, 294.0, false},
        {3, 1200, 700, 2, 594.0, 334.125, false}, {4, 1200, 700, 2, 594.0, 334.125, false},
        {12, 700, 400, 4, 166.0, 93.375, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        const CallGrid g = callGrid(c.n, c.w, c.h);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_NEAR(g.tileW, c.tileW, 0.01);
        EXPECT_NEAR(g.tileH, c.tileH, 0.01);
        EXPECT_EQ(g.scrolls, c.scrolls);
    }
}

TEST(CallNames, InitialsAndAvatarColours)
{
    // Initials come from the first two words, upper-cased, with runs of spaces and a tab both
    // parting words, so the third word "jr" adds nothing. A name without a word gives "?".
    const std::vector<std::pair<QString, QString>> initials{
        {QStringLiteral("  "), QStringLiteral("?")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral("dilnoza"), QStringLiteral("D")},
        {QStringLiteral(" aziz  karimov  jr "), QStringLiteral("AK")},
        {QStringLiteral("ольга\tпетрова"), QStringLiteral("ОП")},
    };
    for (const auto &[name, expected] : initials)
        EXPECT_EQ(callInitials(name), expected) << name.toStdString();

    // h = (h * 31 + u) & 0x7FFFFFFF over the UTF-16 units; entry h mod 7. "A" is 65 -> 65 % 7 = 2.
    EXPECT_EQ(callAvatarColor(QStringLiteral("A")), QColor::fromRgba(0xFF0891B2));
    // "AB": 65 * 31 + 66 = 2081 -> 2081 % 7 = 2.
    EXPECT_EQ(callAvatarColor(QStringLiteral("AB")), QColor::fromRgba(0xFF0891B2));
    // The untrimmed name counts: two spaces give 32 * 31 + 32 = 1024 -> 1024 % 7 = 2; one space 32 % 7 = 4.
    EXPECT_EQ(callAvatarColor(QStringLiteral(" ")), QColor::fromRgba(0xFFD97706));
    // A long name wraps inside 31 bits and stays stable.
    const QString longName(400, QChar(u'я'));
    EXPECT_EQ(callAvatarColor(longName), callAvatarColor(QString(longName)));
}

TEST(CallTiles, TileFieldsSortingAndTheSharedScreen)
{
    LangGuard lang(AppLang::En);
    MediaParticipant blank;
    blank.identity = QStringLiteral("id-7");
    blank.name = QStringLiteral("   ");
    // T1 drops out as a screen share and T2 by its last flag, which marks a muted track, so the
    // search has to go on to T3. The blank name makes the tile fall back to the identity.
    blank.video = {{QStringLiteral("T1"), VideoSource::ScreenShare, true, false},
                   {QStringLiteral("T2"), VideoSource::Camera, true, true},
                   {QStringLiteral("T3"), VideoSource::Camera, true, false}};
    const CallTileData tile = callTile(blank, false);
    EXPECT_EQ(tile.name, QStringLiteral("id-7"));
    EXPECT_TRUE(tile.hasVideo);
    EXPECT_EQ(tile.videoTrack, QStringLiteral("T3")) << "the first subscribed, unmuted camera";

    auto named = [](const char *name, bool speaking, std::optional<QString> share = std::nullopt) {
        MediaParticipant p;
        p.identity = QString::fromUtf8(name) + QStringLiteral("-id");
        p.name = QString::fromUtf8(name);
        p.speaking = speaking;
        if (share)
            p.video.append({*share, VideoSource::ScreenShare, true, false});
        return p;
    };
    // The arrival order b, A, c differs from the sorted order c, A, b (speaker first, then by
    // name), so the two rules below cannot be mixed up unnoticed.
    const QList<MediaParticipant> remotes{named("b", false, QStringLiteral("S-b")), named("A", false),
                                          named("c", true, QStringLiteral("S-c"))};
    QStringList order;
    for (const CallTileData &t : sortedRemoteTiles(remotes))
        order << t.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("c"), QStringLiteral("A"), QStringLiteral("b")}));

    auto shown = shownScreenShare(std::nullopt, remotes);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, QStringLiteral("S-b")) << "arrival order, not the sorted order";
    EXPECT_EQ(shown->second, QStringLiteral("b"));
    // An own share goes before the remote ones and is labelled with the text for "you", not with
    // the participant's name.
    MediaParticipant me = named("Me", false, QStringLiteral("S-me"));
    shown = shownScreenShare(me, remotes);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, QStringLiteral("S-me"));
    EXPECT_EQ(shown->second, orv::tr("meet.room.you"));
    MediaParticipant muted = named("x", false);
    muted.video = {{QStringLiteral("S-x"), VideoSource::ScreenShare, true, true}};
    EXPECT_FALSE(shownScreenShare(muted, {}).has_value());
}

TEST(CallDisconnects, ReasonsMapToEnds)
{
    EXPECT_EQ(endReasonForDisconnect(QStringLiteral("PARTICIPANT_REMOVED")), CallEndReason::Kicked);
    EXPECT_EQ(endReasonForDisconnect(QStringLiteral("ROOM_DELETED")), CallEndReason::MeetingEnded);
    EXPECT_EQ(endReasonForDisconnect(QStringLiteral("DUPLICATE_IDENTITY")), CallEndReason::OtherDevice);
    // No value means that this disconnect does not end the call, as the client asked for it
    // itself.
    EXPECT_EQ(endReasonForDisconnect(QStringLiteral("CLIENT_INITIATED")), std::nullopt);
    EXPECT_EQ(endReasonForDisconnect(QStringLiteral("JOIN_FAILURE")), CallEndReason::ConnectionLost);
    EXPECT_EQ(mediaQualityFromCode(QStringLiteral("EXCELLENT")), MediaQuality::Unknown) << "codes are exact";
}

TEST(CallQualityLook, BarsColoursAndBadges)
{
    EXPECT_EQ(qualityLook(CallQuality::Excellent).lit, 3);
    EXPECT_EQ(qualityLook(CallQuality::Good).lit, 2);
    EXPECT_EQ(qualityLook(CallQuality::Poor).lit, 1);
    EXPECT_EQ(qualityLook(CallQuality::Lost).lit, 0);
    // Unknown lights two bars just as Good does, so its grey colour is what tells the two apart.
    const QualityLook unknown = qualityLook(CallQuality::Unknown);
    EXPECT_EQ(unknown.lit, 2);
    EXPECT_EQ(unknown.color, QColor(0x94, 0xA3, 0xB8));
    EXPECT_FALSE(unknown.badge);
    EXPECT_TRUE(qualityLook(CallQuality::Lost).badge);
}

} // namespace call_rules_test
