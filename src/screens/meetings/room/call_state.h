#pragma once

#include "screens/meetings/room/media_room_client.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace orv {

enum class CallPhase { Connecting, Connected, Reconnecting, Ended };
enum class CallEndReason { JoinFailed, Kicked, MeetingEnded, OtherDevice, ConnectionLost };
// The in-call rules' view of the face check.
enum class CallFaceStatus { Disabled, Ok, Warning, Alerted };
using CallQuality = MediaQuality;

// What the pre-join check hands to the room: the ids are the check's own; the room finds each device
// in its media engine by the choice beside it.
struct CallStartOptions
{
    std::optional<QString> cameraId = std::nullopt;
    std::optional<QString> micId = std::nullopt;
    std::optional<QString> speakerId = std::nullopt;
    std::optional<DeviceChoice> camera = std::nullopt;
    std::optional<DeviceChoice> mic = std::nullopt;
    std::optional<DeviceChoice> speaker = std::nullopt;
    bool cameraOn = true;
    bool micOn = true;
};

// One participant's tile.
struct CallTileData
{
    QString identity; // the participant's identity on the media server; keeps its tile across changes
    QString name;
    bool isLocal = false;
    bool micOn = false;
    bool hasVideo = false;
    bool speaking = false;
    CallQuality quality = CallQuality::Unknown;
    std::optional<QString> videoTrack; // the camera track to show (cover; mirrored on the own tile)
};

// The snapshot the view draws.
struct CallViewState
{
    QString title;
    CallPhase phase = CallPhase::Connecting;
    bool recording = false;
    CallFaceStatus faceStatus = CallFaceStatus::Disabled;
    CallQuality quality = CallQuality::Unknown;
    QList<CallTileData> remoteTiles;
    std::optional<CallTileData> ownTile;
    std::optional<QString> shareTrack; // contain, not mirrored
    QString shareOwner;
    bool micOn = true;
    bool cameraOn = true;
    bool sharing = false;
    bool desktop = true;
    bool cameraRequired = false;
    bool isHost = false;
    bool peopleOpen = false;
    bool speakerLayout = false;
    std::optional<CallEndReason> endReason;
    std::optional<QString> errorText;
    QString hostName;
};

// The end reason of a disconnect; none for one the client asked for.
std::optional<CallEndReason> endReasonForDisconnect(const QString &reason);

// A participant's tile; the own tile carries its camera track too (the face probe captures it).
CallTileData callTile(const MediaParticipant &p, bool isLocal);
// Speaking participants first, then by name compared in lower case (the raw name).
QList<CallTileData> sortedRemoteTiles(const QList<MediaParticipant> &remotes);
// The first participant, local first, with a shown screen share: its track and owner's name.
std::optional<std::pair<QString, QString>> shownScreenShare(const std::optional<MediaParticipant> &local,
                                                            const QList<MediaParticipant> &remotes);

QString callInitials(const QString &name);
QColor callAvatarColor(const QString &name);

// The grid of n equal 16:9 tiles in a W x H stage, 12 apart.
struct CallGrid
{
    int columns = 1;
    double tileW = 0;
    double tileH = 0;
    bool scrolls = false;
};
CallGrid callGrid(int n, double width, double height);

} // namespace orv
