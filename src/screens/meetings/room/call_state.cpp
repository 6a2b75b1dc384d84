/*
 * Turns the media client's participants and codes into what the call view draws: tiles, the shown
 * screen share, initials, colours, end reasons and the grid. The functions keep no call state, so
 * each result follows from the arguments, apart from the translated label for the local sharer.
 */
#include "screens/meetings/room/call_state.h"

#include "l10n/tr.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

MediaQuality mediaQualityFromCode(const QString &code)
{
    if (code == u"excellent")
        return MediaQuality::Excellent;
    if (code == u"good")
        return MediaQuality::Good;
    if (code == u"poor")
        return MediaQuality::Poor;
    if (code == u"lost")
        return MediaQuality::Lost;
    return MediaQuality::Unknown;
}

std::optional<CallEndReason> endReasonForDisconnect(const QString &reason)
{
    // Reasons are compared exactly, and an empty or unfamiliar one falls through to
    // ConnectionLost.
    if (reason == u"PARTICIPANT_REMOVED")
        return CallEndReason::Kicked;
    if (reason == u"ROOM_DELETED")
        return CallEndReason::MeetingEnded;
    if (reason == u"DUPLICATE_IDENTITY")
        return CallEndReason::OtherDevice;
    if (reason == u"CLIENT_INITIATED")
        return std::nullopt;
    return CallEndReason::ConnectionLost;
}

CallTileData callTile(const MediaParticipant &p, bool isLocal)
{
    CallTileData t;
    t.identity = p.identity;
    const QString trimmed = p.name.trimmed();
    // A name of spaces alone counts as missing, so the tile shows the identity instead.
    t.name = trimmed.isEmpty() ? p.identity : trimmed;
    t.isLocal = isLocal;
    t.micOn = p.micOn;
    t.speaking = p.speaking;
    t.quality = p.quality;
    for (const MediaVideoPublication &pub : p.video) {
        // The first camera publication that is subscribed and unmuted wins; hasVideo and
        // videoTrack are set together, so one implies the other.
        if (pub.source == VideoSource::Camera && pub.subscribed && !pub.muted) {
            t.hasVideo = true;
            t.videoTrack = pub.trackSid;
            break;
        }
    }
    return t;
}

QList<CallTileData> sortedRemoteTiles(const QList<MediaParticipant> &remotes)
{
    QList<MediaParticipant> order = remotes;
    // The stable sort leaves participants with equal keys in arrival order, so their tiles do not
    // swap between updates.
    std::stable_sort(order.begin(), order.end(), [](const MediaParticipant &a, const MediaParticipant &b) {
        if (a.speaking != b.speaking)
            return a.speaking;
        return a.name.toLower() < b.name.toLower();
    });
    QList<CallTileData> tiles;
    for (const MediaParticipant &p : order)
        tiles.append(callTile(p, false));
    return tiles;
}

std::optional<std::pair<QString, QString>> shownScreenShare(const std::optional<MediaParticipant> &local,
                                                            const QList<MediaParticipant> &remotes)
{
    auto shareOf = [](const MediaParticipant &p) -> std::optional<QString> {
        for (const MediaVideoPublication &pub : p.video)
            if (pub.source == VideoSource::ScreenShare && pub.subscribed && !pub.muted)
                return pub.trackSid;
        return std::nullopt;
    };
    if (local) {
        if (auto track = shareOf(*local))
            return std::pair{*track, orv::tr("meet.room.you")};
    }
    for (const MediaParticipant &p : remotes) {
        if (auto track = shareOf(p))
            return std::pair{*track, p.name.isEmpty() ? p.identity : p.name};
    }
    return std::nullopt;
}

QString callInitials(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // "anna maria lee" gives "AM", "anna" gives "A", and a blank name gives "?".
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return parts[0].left(1).toUpper();
    return (parts[0].left(1) + parts[1].left(1)).toUpper();
}

QColor callAvatarColor(const QString &name)
{
    static constexpr std::array<QRgb, 7> kAvatarColors{0xFF2563EB, 0xFF7C3AED, 0xFF0891B2, 0xFF059669,
                                                       0xFFD97706, 0xFFDB2777, 0xFF4F46E5};
    // The same name gets the same colour each time. For "A" the hash is 65, and 65 % 7 = 2 picks
    // the third colour; an empty name keeps 0 and gets the first.
    quint32 h = 0;
    for (const QChar c : name)
        h = (h * 31u + c.unicode()) & 0x7FFFFFFFu;
    return QColor::fromRgba(kAvatarColors[h % kAvatarColors.size()]);
}

CallGrid callGrid(int n, double width, double height)
{
    constexpr double kGap = 12;
    CallGrid best;
    if (n <= 1) {
        best.tileW = width;
        best.tileH = height;
        return best;
    }
    // Tries every column count and keeps the widest tile. For n = 2 in 1292 x 600, one column is
    // limited by height to about 523 x 294, while two columns give 640 x 360 and win.
    for (int c = 1; c <= n; ++c) {
        // Rounds up: 5 tiles in 2 columns need 3 rows.
        const int r = (n + c - 1) / c;
        double w = (width - (c - 1) * kGap) / c;
        double h = w * 9 / 16;
        if (r * h + (r - 1) * kGap > height) {
            h = (height - (r - 1) * kGap) / r;
            w = h * 16 / 9;
        }
        // The strict comparison keeps the smaller column count on a tie.
        if (c == 1 || w > best.tileW) {
            best.columns = c;
            best.tileW = w;
            best.tileH = h;
        }
    }
    // Tiles lower than 140 give way to four fixed columns that scroll; 36 is the three gaps of 12.
    // A width of 1036 gives tiles 250 wide.
    if (best.tileH < 140) {
        best.columns = 4;
        best.tileW = (width - 36) / 4;
        best.tileH = best.tileW * 9 / 16;
        best.scrolls = true;
    }
    return best;
}

} // namespace orv
