#pragma once

#include "screens/meetings/room/call_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace orv {

class RoomStageBox;

// Makes the view of one video track (cover or contain, mirrored or not); null when none can be made.
using VideoViewFactory =
    std::function<QWidget *(const QString &track, bool cover, bool mirror, QWidget *parent)>;

// Three bottom-aligned bars; those below `lit` take the colour.
class SignalBars final : public QWidget
{
    Q_OBJECT
public:
    SignalBars(int lit, const QColor &color, int size, QWidget *parent = nullptr);
    int lit() const { return m_lit; }
    QColor color() const { return m_color; }
    void setLook(int lit, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_lit;
    QColor m_color;
    int m_size;
};

// The bars and colour a quality is drawn with; `badge` is the tile's badge (none for unknown).
struct QualityLook
{
    int lit = 2;
    QColor color;
    const char *labelKey = "meet.q.unknown";
    bool badge = false;
};
QualityLook qualityLook(CallQuality quality);

// One participant's tile: the camera picture or an avatar, the name chip and the quality badge.
class CallTile final : public QWidget
{
    Q_OBJECT
public:
    CallTile(const CallTileData &tile, bool compact, bool floating, QWidget *video,
             QWidget *parent = nullptr);
    const CallTileData &data() const { return m_tile; }
    QWidget *video() const { return m_video; }
    bool compact() const { return m_compact; }
    bool floating() const { return m_floating; }
    // Redraws the tile for new data in place; the picture stays (see setVideo).
    void setData(const CallTileData &tile, bool compact, bool floating);
    // Takes a new picture (null: the avatar) and drops the old one, which stops watching its track.
    void setVideo(QWidget *video);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setLook(bool compact, bool floating);

    CallTileData m_tile;
    bool m_compact = false;
    bool m_floating = false;
    QWidget *m_video = nullptr;
    SignalBars *m_badge = nullptr;
};

// A round control with its label under it; red while off, blue while on and active.
class CallCtrlButton final : public QAbstractButton
{
    Q_OBJECT
public:
    CallCtrlButton(const QString &key, const QString &label, bool on, bool active, QString badge = {},
                   QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    bool isActive() const { return m_active; }
    const QString &badge() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on;
    bool m_active;
    QString m_badge;
};

// Draws the meeting room from the room's snapshot and hands the user's actions back; it keeps no
// state of its own.
class MeetingRoomView final : public QWidget
{
    Q_OBJECT
public:
    explicit MeetingRoomView(QWidget *parent = nullptr);

    void show(const CallViewState &state, std::chrono::seconds elapsed, qint64 allowedAbsence,
              VideoViewFactory video);
    void setElapsed(std::chrono::seconds elapsed);
    // The own camera picture while it is shown (the face probe captures it), else null.
    QWidget *ownVideo() const { return m_ownVideo; }

Q_SIGNALS:
    void micPressed();
    void cameraPressed();
    void sharePressed();
    void peoplePressed();
    void layoutPressed();
    void leavePressed();
    void closePressed();
    void rejoinPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Body { None, Ended, Connecting, Stage };
    enum class StageMode { None, Share, Alone, Tiles };

    // Puts `fresh` in the place of `slot` in the column (top bar, notices, body, controls), deleting the
    // old part; null leaves the place empty.
    void setPart(QWidget *&slot, QWidget *fresh, int stretch = 0);
    void clearStage();
    void updateStage(const CallViewState &s);
    void buildStage(StageMode mode, const CallViewState &s);
    void updatePanel(const CallViewState &s);
    CallTile *tileFor(const QString &key, const CallTileData &data, bool compact, bool floating);

    QWidget *topBar(const CallViewState &s);
    QWidget *notices(const CallViewState &s, qint64 allowedAbsence);
    QWidget *notice(const QString &key, const QString &text, const QColor &color, QWidget *parent);
    QWidget *connecting();
    QWidget *peoplePanel(const CallViewState &s);
    QWidget *controls(const CallViewState &s);
    QWidget *endView(const CallViewState &s);

    QVBoxLayout *m_layout;
    QLabel *m_clock = nullptr;
    QPointer<QWidget> m_ownVideo;
    VideoViewFactory m_video;

    // The parts of the column and what each was last drawn from: a part is made again only when that
    // changes, so a change of speaker touches the tiles alone.
    QWidget *m_top = nullptr;
    QWidget *m_notices = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_controls = nullptr;
    QString m_topKey;
    QString m_noticesKey;
    QString m_bodyKey;
    QString m_controlsKey;
    QString m_panelKey;
    Body m_bodyMode = Body::None;

    // The stage (body while connected): its row, the panel beside it, and the container of its mode.
    QHBoxLayout *m_stageRow = nullptr;
    QWidget *m_stage = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_stageInner = nullptr;
    StageMode m_stageMode = StageMode::None;
    QString m_stageKey;
    RoomStageBox *m_tilesBox = nullptr;
    QVBoxLayout *m_shareList = nullptr;
    QGridLayout *m_aloneGrid = nullptr;
    QWidget *m_alonePill = nullptr;
    // One tile per participant, kept while the participant stays; it holds its picture while the track
    // stays, so a view that watches a track is made once per track.
    std::map<QString, CallTile *> m_tiles;
    QWidget *m_park = nullptr;
};

} // namespace orv
