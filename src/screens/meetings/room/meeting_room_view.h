#pragma once

#include "screens/meetings/room/call_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace orv {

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CallTileData m_tile;
    bool m_compact;
    bool m_floating;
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
    QWidget *topBar(const CallViewState &s);
    QWidget *notice(const QString &key, const QString &text, const QColor &color);
    QWidget *connecting();
    QWidget *stage(const CallViewState &s, const VideoViewFactory &video);
    QWidget *peoplePanel(const CallViewState &s);
    QWidget *controls(const CallViewState &s);
    QWidget *endView(const CallViewState &s);

    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QLabel *m_clock = nullptr;
    QPointer<QWidget> m_ownVideo;
};

} // namespace orv
