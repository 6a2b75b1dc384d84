/*
 * Draws the call screen from a CallViewState and reports button presses as signals. show() splits
 * the page into top bar, notices, body and controls and describes them by key strings, so a part
 * is replaced only when something it shows has changed. The stage is updated in finer steps:
 * participant tiles are kept in m_tiles under a key per person and move between containers, so a
 * running picture survives a change of layout. Deleting a container deletes its children, which is
 * why tiles are parked and pointers cleared around such a change.
 */
#include "screens/meetings/room/meeting_room_view.h"

#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "screens/meetings/meet_kit.h"
#include "widgets/layout_kit.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>

#include <cmath>
#include <set>

namespace orv {

namespace {

const QColor kRoomBg(0x0B, 0x0F, 0x17);
const QColor kTileBg(0x1E, 0x24, 0x30);
const QColor kDanger(0xD6, 0x39, 0x4B);
// The lighter Small shades serve small marks such as signal bars, dots and microphone signs; the
// plain danger and attention colours fill buttons and bands.
const QColor kDangerSmall(0xF8, 0x71, 0x71);
const QColor kAttention(0xD9, 0x80, 0x14);
const QColor kAttentionSmall(0xFB, 0xBF, 0x24);
const QColor kGood(0x4A, 0xDE, 0x80);
const QColor kSpeaking(0x22, 0xC5, 0x5E);
const QColor kEndedGreen(0x1F, 0x9D, 0x64);
const QColor kNeutral(0x94, 0xA3, 0xB8);
const QColor kActive(0x1F, 0x5F, 0xE0);

QLabel *roomText(const QString &text, const QColor &color, qreal size, int weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Names and titles come from outside the view, so the label is set to plain text: markup in a
    // name is shown as typed and not interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont font = Tx::body().font();
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setText(text);
    return label;
}

// A rounded chip on a translucent band: an optional dot of colour and a text.
class RoomChip final : public QWidget
{
public:
    RoomChip(const QString &key, const QString &text, const QColor &color, const QColor &fill,
             QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(color)
        , m_fill(fill)
    {
        setObjectName(key);
        setToolTip(text);
        m_font = Tx::caption().font();
        m_font.setWeight(QFont::DemiBold);
        // The 34 covers the 24 before the text, the 8 after it and 2 to spare: a text 100 wide
        // gives a chip of 134. At 260 the chip stops growing; a longer text is cut with an
        // ellipsis when painted, and the tooltip still has it in full.
        const int w = QFontMetrics(m_font).horizontalAdvance(text) + 34;
        setFixedSize(std::min(w, 260), 28);
    }
    const QString &text() const { return m_text; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(rect(), 14, 14);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(10, 10, 8, 8));
        p.setPen(Qt::white);
        p.setFont(m_font);
        const QRect text = rect().adjusted(24, 0, -8, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, text.width()));
    }

private:
    QString m_text;
    QColor m_color;
    QColor m_fill;
    QFont m_font;
};

} // namespace

// The tiles of the stage placed by the layout rules of the room. The tiles are handed over again on
// every change; the box only moves them.
class RoomStageBox final : public QWidget
{
public:
    explicit RoomStageBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("room-stage-box"));
    }
    // Takes the tiles in display order. The own tile comes separately as floating in the speaker
    // layout and inside the list in the grid. The box keeps weak pointers, because the view
    // deletes the tile of a participant who leaves without telling the box.
    void setTiles(const QList<CallTile *> &tiles, CallTile *floating, bool speaker)
    {
        m_tiles.clear();
        for (CallTile *t : tiles) {
            adopt(t);
            m_tiles.append(t);
        }
        m_floating = floating;
        m_speaker = speaker;
        if (m_floating)
            adopt(m_floating);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void adopt(CallTile *tile)
    {
        if (tile->parentWidget() != this)
            tile->setParent(this);
        // Tiles that come from the share column carry a fixed size of 260 x 162. Those limits have
        // to go, or setGeometry() would be held to them here.
        tile->setMinimumSize(0, 0);
        tile->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        tile->show();
    }
    void place()
    {
        // A participant who left takes his tile before the next hand-over.
        m_tiles.removeIf([](const QPointer<CallTile> &t) { return t.isNull(); });
        const double W = width();
        const double H = height();
        if (m_speaker) {
            setMinimumHeight(0);
            if (m_tiles.isEmpty())
                return;
            const bool strip = m_tiles.size() > 1;
            // With more than one tile, 130 at the bottom go to the strip: 120 for its tiles and 10
            // of gap. The main tile gets the largest 16:9 area in the rest. For 1200 x 700, mainH
            // is 570; the full width would need a height of 675, so the tile becomes about 1013 x
            // 570 and is centred.
            const double mainH = strip ? H - 130 : H;
            double w = W;
            double h = w * 9 / 16;
            if (h > mainH) {
                h = mainH;
                w = h * 16 / 9;
            }
            m_tiles[0]->setGeometry(QRectF((W - w) / 2, (mainH - h) / 2, w, h).toRect());
            // The strip starts at the left edge and goes in steps of 202, a tile of 192 and a gap
            // of 10: tile 1 sits at 0, tile 2 at 202.
            for (int i = 1; i < m_tiles.size(); ++i)
                m_tiles[i]->setGeometry(int((i - 1) * 202), int(H - 120), 192, 120);
            if (m_floating) {
                // The own tile stays 14 away from the right and bottom edges. Above a strip the 14
                // is added to its 130, which gives 144. It overlaps the main tile, so it is
                // raised.
                const int bottom = strip ? 144 : 14;
                m_floating->setGeometry(int(W - 14 - 256), int(H - bottom - 160), 256, 160);
                m_floating->raise();
            }
            return;
        }
        const CallGrid grid = callGrid(int(m_tiles.size()), W, H);
        // Rounded up: 5 tiles in 3 columns give (5 + 2) / 3 = 2 rows. With tiles 200 high and a
        // gap of 12, boxH is 412, and in a height of 700 the rows start at 144. A scrolling grid
        // starts at 0, so its first row stays within reach.
        const int rows = int((m_tiles.size() + grid.columns - 1) / grid.columns);
        const double boxH = rows * grid.tileH + (rows - 1) * 12;
        const double top = grid.scrolls ? 0 : std::max(0.0, (H - boxH) / 2);
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int row = i / grid.columns;
            // Each row is centred by itself, so a short last row sits in the middle. In the same
            // example, with tiles 300 wide and W = 1000, its 2 tiles take 612 and start at 194 and
            // 506.
            const int inRow = std::min<int>(grid.columns, int(m_tiles.size()) - row * grid.columns);
            const double rowW = inRow * grid.tileW + (inRow - 1) * 12;
            const double x = (W - rowW) / 2 + (i % grid.columns) * (grid.tileW + 12);
            m_tiles[i]->setGeometry(
                QRectF(x, top + row * (grid.tileH + 12), grid.tileW, grid.tileH).toRect());
        }
        // The scroll area fits this box to its viewport but not below the minimum height, so this
        // value is what makes the grid scroll. Setting 0 lets the box shrink again.
        setMinimumHeight(grid.scrolls ? int(std::ceil(boxH)) : 0);
    }

    QList<QPointer<CallTile>> m_tiles;
    QPointer<CallTile> m_floating;
    bool m_speaker = false;
};

namespace {

// A small painted sign for the controls: microphone, camera, screen, people, hang-up.
enum class RoomSign { Mic, Cam, Screen, People, HangUp, Grid, Sidebar, Close, Refresh };

// The offsets are made for a box of 20 x 20; a larger box would spread the strokes apart without
// enlarging them all. Qt counts arc angles in sixteenths of a degree, counter-clockwise from the
// right, so a start and span of 180 * 16 draw a lower half circle, the holder under the
// microphone, and a start of 0 an upper one.
void paintRoomSign(QPainter &p, RoomSign sign, const QRectF &box, const QColor &color, bool crossed)
{
    p.save();
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    switch (sign) {
    case RoomSign::Mic:
        p.drawRoundedRect(QRectF(c.x() - 3.5, box.top() + 1, 7, 11), 3.5, 3.5);
        p.drawArc(QRectF(c.x() - 6.5, box.top() + 4, 13, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(c.x(), box.top() + 16), QPointF(c.x(), box.bottom() - 1));
        break;
    case RoomSign::Cam:
        p.drawRoundedRect(QRectF(box.left() + 1, c.y() - 5, 12, 10), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(box.left() + 14, c.y() - 1), QPointF(box.right() - 1, c.y() - 5),
                                 QPointF(box.right() - 1, c.y() + 5), QPointF(box.left() + 14, c.y() + 1)}));
        break;
    case RoomSign::Screen:
        p.drawRoundedRect(QRectF(box.left() + 1, box.top() + 3, box.width() - 2, 12), 2, 2);
        p.drawLine(QPointF(c.x(), box.top() + 15), QPointF(c.x(), box.bottom() - 2));
        p.drawLine(QPointF(c.x() - 4, box.bottom() - 2), QPointF(c.x() + 4, box.bottom() - 2));
        break;
    case RoomSign::People:
        p.drawEllipse(QRectF(c.x() - 3.5, box.top() + 2, 7, 7));
        p.drawArc(QRectF(c.x() - 7, box.top() + 11, 14, 14), 0, 180 * 16);
        break;
    case RoomSign::HangUp:
        p.drawArc(QRectF(box.left() + 1, c.y() - 4, box.width() - 2, 12), 20 * 16, 140 * 16);
        break;
    case RoomSign::Grid:
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(box.left() + 2 + (i % 2) * 9, box.top() + 2 + (i / 2) * 9, 7, 7), 1.5,
                              1.5);
        break;
    case RoomSign::Sidebar:
        p.drawRoundedRect(box.adjusted(2, 3, -2, -3), 2, 2);
        p.drawLine(QPointF(box.right() - 7, box.top() + 3), QPointF(box.right() - 7, box.bottom() - 3));
        break;
    case RoomSign::Close:
        paintGlyph(p, Glyph::Close, box, color);
        break;
    case RoomSign::Refresh:
        paintGlyph(p, Glyph::Refresh, box, color);
        break;
    }
    if (crossed)
        p.drawLine(box.topLeft() + QPointF(2, 2), box.bottomRight() - QPointF(2, 2));
    p.restore();
}

// One sign on its own, 20 across.
class RoomSignView final : public QWidget
{
public:
    RoomSignView(RoomSign sign, const QColor &color, bool crossed, QWidget *parent)
        : QWidget(parent)
        , m_sign(sign)
        , m_color(color)
        , m_crossed(crossed)
    {
        // One pixel more on each side than the 20 x 20 sign, so rounded line ends and smoothed
        // edges are not cut off.
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoomSign(p, m_sign, QRectF(1, 1, 20, 20), m_color, m_crossed);
    }

private:
    RoomSign m_sign;
    QColor m_color;
    bool m_crossed;
};

// The sign and label of the room's lower-left corner; the leave button; the small button of the top bar.
class RoomPlainButton final : public QAbstractButton
{
public:
    RoomPlainButton(const QString &key, const QString &label, const QColor &fill,
                    std::optional<RoomSign> sign, QWidget *parent)
        : QAbstractButton(parent)
        , m_fill(fill)
        , m_sign(sign)
    {
        setObjectName(key);
        setText(label);
        setToolTip(label);
        setCursor(Qt::PointingHandCursor);
        QFont font = Tx::body().font();
        font.setWeight(QFont::DemiBold);
        setFont(font);
        setFixedHeight(44);
        // The extra width matches the offsets in paintEvent(): 42 and 16 around the text with a
        // sign, 16 and 16 without one, and a few pixels to spare.
        setMinimumWidth(QFontMetrics(font).horizontalAdvance(label) + (sign ? 66 : 36));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No fill: the outlined button.
        if (m_fill.alpha() == 0) {
            p.setPen(QPen(QColor(255, 255, 255, 90), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(m_fill);
            p.drawRoundedRect(rect(), 12, 12);
        }
        if (m_sign)
            paintRoomSign(p, *m_sign, QRectF(14, 12, 20, 20), Qt::white, false);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(m_sign ? 42 : 16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QColor m_fill;
    std::optional<RoomSign> m_sign;
};

} // namespace

// Turns a quality into bars, colour and text in one place for the tiles and the top bar. Unknown,
// and a value outside the list, reaches the last line: two grey bars and no badge. A tile then
// shows no bars at all, while the top bar still draws the grey ones.
QualityLook qualityLook(CallQuality quality)
{
    switch (quality) {
    case CallQuality::Excellent:
        return {3, kGood, "meet.q.excellent", true};
    case CallQuality::Good:
        return {2, kGood, "meet.q.good", true};
    case CallQuality::Poor:
        return {1, kAttentionSmall, "meet.q.poor", true};
    case CallQuality::Lost:
        return {0, kDangerSmall, "meet.q.lost", true};
    case CallQuality::Unknown:
        break;
    }
    return {2, kNeutral, "meet.q.unknown", false};
}

SignalBars::SignalBars(int lit, const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_lit(lit)
    , m_color(color)
    , m_size(size)
{
    setObjectName(QStringLiteral("signal-bars"));
    // Three bars of 3.5 and two gaps of 2 make 14.5, rounded up to 15. The step of 5.5 in
    // paintEvent() is one bar and one gap.
    setFixedSize(int(std::ceil(3 * 3.5 + 2 * 2)), size);
}

void SignalBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // The bars stand on the bottom edge and reach 0.45, 0.725 and 1.0 of the size: at 12 they
        // are 5.4, 8.7 and 12 high. Bars from m_lit on are drawn faint, so a lost connection still
        // shows three.
        const double h = (0.45 + 0.275 * i) * m_size;
        QColor c = i < m_lit ? m_color : QColor(255, 255, 255, int(0.22 * 255));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(i * 5.5, m_size - h, 3.5, h), 1.75, 1.75);
    }
}

void SignalBars::setLook(int lit, const QColor &color)
{
    // CallTile::setData() calls this for its badge on every rebuild, so an unchanged look returns
    // without a repaint.
    if (lit == m_lit && color == m_color)
        return;
    m_lit = lit;
    m_color = color;
    update();
}

CallTile::CallTile(const CallTileData &tile, bool compact, bool floating, QWidget *video, QWidget *parent)
    : QWidget(parent)
    , m_tile(tile)
{
    setObjectName(tile.isLocal ? QStringLiteral("room-own-tile") : QStringLiteral("room-tile"));
    // setVideo() reads m_tile for the object name, so m_tile has to be filled by the initialiser
    // list before. The badge is made afterwards in setData() and therefore lies above the picture.
    setVideo(video);
    setData(tile, compact, floating);
}

// The tile owns its picture: the old widget is deleted and the new one taken over, so no pointer
// to the old one may be kept. Null is allowed and makes paintEvent() draw the initials.
void CallTile::setVideo(QWidget *video)
{
    if (video == m_video)
        return;
    delete m_video;
    m_video = video;
    if (m_video) {
        m_video->setParent(this);
        m_video->setObjectName(m_tile.isLocal ? QStringLiteral("self-video") : QStringLiteral("tile-video"));
        // The margin of 3 leaves the edge of the tile free, where paintEvent() draws the green
        // ring of a speaking participant.
        m_video->setGeometry(rect().adjusted(3, 3, -3, -3));
        m_video->lower();
        m_video->show();
    }
    update();
}

void CallTile::setData(const CallTileData &tile, bool compact, bool floating)
{
    m_tile = tile;
    setLook(compact, floating);
    const QualityLook look = qualityLook(tile.quality);
    // The badge is made once the quality is known and removed when it becomes unknown again. It is
    // placed here too, because resizeEvent() runs only on a change of size: on a 260 x 162 tile
    // the 15 x 11 badge goes to 233, 139.
    if (look.badge && !m_badge) {
        m_badge = new SignalBars(look.lit, look.color, 11, this);
        m_badge->move(width() - m_badge->width() - 12, height() - m_badge->height() - 12);
        m_badge->show();
    } else if (!look.badge && m_badge) {
        delete m_badge;
        m_badge = nullptr;
    }
    if (m_badge) {
        m_badge->setLook(look.lit, look.color);
        m_badge->raise();
    }
    update();
}

void CallTile::setLook(bool compact, bool floating)
{
    m_compact = compact;
    // A floating tile that already has its shadow is left alone, and so is one that stays without.
    // Otherwise every rebuild would make a new effect, since setGraphicsEffect() takes ownership
    // and deletes the one before.
    if (floating == m_floating && (!floating || graphicsEffect()))
        return;
    m_floating = floating;
    if (floating) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 140));
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
}

void CallTile::resizeEvent(QResizeEvent *)
{
    if (m_video)
        m_video->setGeometry(rect().adjusted(3, 3, -3, -3));
    if (m_badge)
        m_badge->move(width() - m_badge->width() - 12, height() - m_badge->height() - 12);
}

void CallTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = m_compact ? 12 : 16;
    // The speaking ring is 2.5 wide and half of it, 1.25, lies outside the frame line, so the
    // inset of 1.5 keeps it inside the widget. Speaking wins over the thin border of a floating
    // tile.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_tile.speaking)
        p.setPen(QPen(kSpeaking, 2.5));
    else if (m_floating)
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(kTileBg);
    p.drawRoundedRect(frame, radius, radius);
    if (!m_video) {
        // The circle has a radius of 26 or 44 and sits a little above the centre, which leaves
        // room for what is written below. Its letters are 0.72 of the radius, cut to whole pixels:
        // 18 for 26 and 31 for 44.
        const double a = m_compact ? 26 : 44;
        const QPointF c(width() / 2.0, height() / 2.0 - (m_compact ? 6 : 14));
        p.setPen(Qt::NoPen);
        p.setBrush(callAvatarColor(m_tile.name));
        p.drawEllipse(c, a, a);
        QFont font = Tx::body().font();
        font.setPixelSize(int(0.72 * a));
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a), Qt::AlignCenter, callInitials(m_tile.name));
        if (!m_compact) {
            QFont small = Tx::caption().font();
            p.setFont(small);
            p.setPen(kNeutral);
            p.drawText(QRectF(0, c.y() + a + 8, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                       orv::tr("meet.room.camClosed"));
        }
    }
    const QString label = m_tile.isLocal ? orv::tr("meet.room.me", {{"name", m_tile.name}}) : m_tile.name;
    QFont font = Tx::caption().font();
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // The 90 keeps the name chip clear of the signal badge: a tile 260 wide allows 170 of text,
    // the chip ends at 10 + 170 + 36 = 216 and the badge starts at 233. Very narrow tiles still
    // get 40.
    const int maxText = std::max(40, width() - 90);
    const QString shown = QFontMetrics(font).elidedText(label, Qt::ElideRight, maxText);
    const int chipW = QFontMetrics(font).horizontalAdvance(shown) + 36;
    const QRectF chip(10, height() - 36, chipW, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(chip, 8, 8);
    const QColor micColor = m_tile.micOn ? (m_tile.speaking ? kGood : Qt::white) : kDangerSmall;
    paintRoomSign(p, RoomSign::Mic, QRectF(chip.left() + 6, chip.top() + 4, 18, 18), micColor, !m_tile.micOn);
    p.setPen(Qt::white);
    p.drawText(chip.adjusted(28, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

CallCtrlButton::CallCtrlButton(const QString &key, const QString &label, bool on, bool active, QString badge,
                               QWidget *parent)
    : QAbstractButton(parent)
    , m_on(on)
    , m_active(active)
    , m_badge(std::move(badge))
{
    // The object name does more than identify the button: paintEvent() picks the sign from it, so
    // a new name without a branch there shows the people sign.
    setObjectName(key);
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    QFont font = Tx::caption().font();
    setFont(font);
}

QSize CallCtrlButton::sizeHint() const
{
    const int textW = QFontMetrics(font()).horizontalAdvance(text());
    // The width follows the label between 64 and 120: a label of 90 gives 98, one of 200 gives 120
    // and is shortened when painted. The height is made of the button's 44, a gap of 4 and 18 for
    // the label.
    return {std::max(64, std::min(textW + 8, 120)), 66};
}

void CallCtrlButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF button((width() - 52) / 2.0, 0, 52, 44);
    const QColor fill = !m_on ? kDanger : m_active ? kActive : QColor(255, 255, 255, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(button, 14, 14);
    // Both people buttons rely on this default. The layout button is recognised further by its
    // translated text, so its text and the comparison below must use the same translation key, or
    // it would show the sidebar sign in both layouts.
    RoomSign sign = RoomSign::People;
    if (objectName() == u"ctl-mic")
        sign = RoomSign::Mic;
    else if (objectName() == u"ctl-cam")
        sign = RoomSign::Cam;
    else if (objectName() == u"ctl-share")
        sign = RoomSign::Screen;
    else if (objectName() == u"room-layout")
        sign = m_badge.isEmpty() && text() == orv::tr("meet.room.grid") ? RoomSign::Grid : RoomSign::Sidebar;
    else if (objectName() == u"room-people-close")
        sign = RoomSign::Close;
    paintRoomSign(p, sign, QRectF(button.center() - QPointF(10, 10), QSizeF(20, 20)), Qt::white,
                  !m_on && (sign == RoomSign::Mic || sign == RoomSign::Cam));
    if (!m_badge.isEmpty()) {
        const QRectF dot(button.right() - 12, button.top() - 4, 16, 16);
        p.setBrush(kAttentionSmall);
        p.drawEllipse(dot);
        p.setPen(Qt::black);
        p.drawText(dot, Qt::AlignCenter, m_badge);
    }
    // A button fixed at 44 x 44, as in the top bar, ends above this line, so its label is seen
    // only as a tooltip.
    p.setPen(QColor(0xE2, 0xE8, 0xF0));
    p.drawText(QRectF(0, 48, width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
}

MeetingRoomView::MeetingRoomView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("meeting-room-view"));
    m_layout = lay::column(this, 0);
}

void MeetingRoomView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), kRoomBg);
}

void MeetingRoomView::setElapsed(std::chrono::seconds elapsed)
{
    // The clock exists only in the top bar of a call that has not ended, but show() calls this in
    // every phase, so the label may be null.
    if (m_clock)
        m_clock->setText(meetClock(elapsed));
}

// Replaces one of the four parts and keeps their order from top to bottom. slot must be one of the
// four members, since it is found by its address. The insert position is the number of existing
// parts before it: with a top bar and a body but no notices, the controls go in at 2.
void MeetingRoomView::setPart(QWidget *&slot, QWidget *fresh, int stretch)
{
    QWidget *const parts[] = {m_top, m_notices, m_body, m_controls};
    QWidget **const slots[] = {&m_top, &m_notices, &m_body, &m_controls};
    int index = 0;
    for (int i = 0; i < 4 && slots[i] != &slot; ++i)
        index += parts[i] ? 1 : 0;
    if (slot) {
        m_layout->removeWidget(slot);
        // The old part goes at once with all its children, so pointers into it must be cleared
        // first, as show() does with m_clock and through clearStage().
        delete slot;
    }
    slot = fresh;
    if (fresh)
        m_layout->insertWidget(index, fresh, stretch);
}

// Compares one key per part and rebuilds where it differs. A key holds the state fields that the
// part's builder reads; a builder that starts to read another field needs it in the key too, or a
// change of that field will not appear.
void MeetingRoomView::show(const CallViewState &s, std::chrono::seconds elapsed, qint64 allowedAbsence,
                           VideoViewFactory video)
{
    m_video = std::move(video);
    const QString lang = QString::number(int(L10n::lang()));
    // A control character between the fields keeps them apart: without it, title ab with host c
    // would give the same key as title a with host bc.
    const QChar sep(0x1F);
    const bool ended = s.phase == CallPhase::Ended;

    const QString topKey =
        QStringList{lang, s.title, s.hostName, QString::number(s.remoteTiles.size() + (s.ownTile ? 1 : 0)),
                    QString::number(s.recording), QString::number(ended), QString::number(int(s.faceStatus)),
                    QString::number(int(s.quality)), QString::number(s.speakerLayout),
                    QString::number(s.peopleOpen)}
            .join(sep);
    if (!m_top || topKey != m_topKey) {
        // The label dies with the old top bar, and the bar of an ended call makes no new one, so
        // the pointer must not outlive this step.
        m_clock = nullptr;
        setPart(m_top, topBar(s));
        m_topKey = topKey;
    }

    const QString noticesKey = QStringList{lang, QString::number(s.phase == CallPhase::Reconnecting),
                                           QString::number(int(s.faceStatus)), QString::number(allowedAbsence)}
                                   .join(sep);
    if (noticesKey != m_noticesKey) {
        setPart(m_notices, notices(s, allowedAbsence));
        m_noticesKey = noticesKey;
    }

    if (ended) {
        // Whether a reason is set is written separately, because value_or() alone would give the
        // same key for no reason and for JoinFailed. The error text is treated the same way.
        const QString key = QStringList{lang, QString::number(int(s.endReason.value_or(CallEndReason::JoinFailed))),
                                        QString::number(s.endReason.has_value()), s.errorText.value_or(QString()),
                                        QString::number(s.errorText.has_value())}
                                .join(sep);
        if (m_bodyMode != Body::Ended || key != m_bodyKey) {
            clearStage();
            setPart(m_body, endView(s), 1);
            m_bodyMode = Body::Ended;
            m_bodyKey = key;
        }
    } else if (s.phase == CallPhase::Connecting) {
        if (m_bodyMode != Body::Connecting || lang != m_bodyKey) {
            clearStage();
            setPart(m_body, connecting(), 1);
            m_bodyMode = Body::Connecting;
            m_bodyKey = lang;
        }
    } else {
        // The stage is built when the call first becomes visible and then updated in place, so a
        // change between Connected and Reconnecting keeps the tiles and their pictures.
        if (m_bodyMode != Body::Stage) {
            clearStage();
            auto *row = new QWidget(this);
            m_stageRow = new QHBoxLayout(row);
            m_stageRow->setContentsMargins(Space::kXl, Space::kXl, Space::kXl, Space::kM);
            m_stageRow->setSpacing(Space::kL);
            m_stage = new QWidget(row);
            m_stage->setObjectName(QStringLiteral("room-stage"));
            lay::column(m_stage);
            m_stageRow->addWidget(m_stage, 1);
            setPart(m_body, row, 1);
            m_bodyMode = Body::Stage;
            m_bodyKey.clear();
        }
        updateStage(s);
        updatePanel(s);
    }

    if (ended) {
        setPart(m_controls, nullptr);
        m_controlsKey.clear();
    } else {
        const QString key = QStringList{lang, QString::number(s.micOn), QString::number(s.cameraOn),
                                        QString::number(s.cameraRequired), QString::number(s.desktop),
                                        QString::number(s.sharing), QString::number(s.peopleOpen),
                                        QString::number(s.isHost)}
                                .join(sep);
        if (!m_controls || key != m_controlsKey) {
            setPart(m_controls, controls(s));
            m_controlsKey = key;
        }
    }
    // This comes last, because a top bar built above starts with an empty clock label.
    setElapsed(elapsed);
}

// Forgets the stage but leaves the deletion of its widgets to the setPart() call that must follow.
// Tiles still in m_park are the exception: the park is not inside the body and would keep them, so
// they are deleted here while m_tiles still knows them.
void MeetingRoomView::clearStage()
{
    // The tiles go with the stage's widgets; a new stage (after a rejoin: a new media room) makes its own.
    for (auto &[key, tile] : m_tiles)
        if (tile->parentWidget() == m_park)
            delete tile;
    m_tiles.clear();
    m_ownVideo = nullptr;
    m_stageRow = nullptr;
    m_stage = nullptr;
    m_panel = nullptr;
    m_panelKey.clear();
    m_stageInner = nullptr;
    m_stageMode = StageMode::None;
    m_stageKey.clear();
    m_tilesBox = nullptr;
    m_shareList = nullptr;
    m_aloneGrid = nullptr;
    m_alonePill = nullptr;
}

// Returns the one tile kept under this key, made on first use and updated afterwards. The picture
// is requested without a parent, since the tile takes it over, and it is mirrored for the own tile
// alone.
CallTile *MeetingRoomView::tileFor(const QString &key, const CallTileData &data, bool compact, bool floating)
{
    auto makeVideo = [&]() -> QWidget * {
        return data.videoTrack && m_video ? m_video(*data.videoTrack, true, data.isLocal, nullptr) : nullptr;
    };
    auto found = m_tiles.find(key);
    if (found == m_tiles.end()) {
        // A new tile starts under this hidden widget and moves to its container later in the same
        // pass. Without a parent it would be a window of its own.
        if (!m_park) {
            m_park = new QWidget(this);
            m_park->hide();
        }
        auto *tile = new CallTile(data, compact, floating, makeVideo(), m_park);
        m_tiles.emplace(key, tile);
        return tile;
    }
    CallTile *tile = found->second;
    // The picture is made again only for another track; speaking, quality and layout changes keep it.
    if (tile->data().videoTrack != data.videoTrack)
        tile->setVideo(makeVideo());
    tile->setData(data, compact, floating);
    return tile;
}

void MeetingRoomView::updateStage(const CallViewState &s)
{
    // A shared screen wins over the other modes. Without one, Alone means that no other
    // participant is there, with or without an own tile.
    const StageMode mode = s.shareTrack            ? StageMode::Share
                           : s.remoteTiles.isEmpty() ? StageMode::Alone
                                                     : StageMode::Tiles;
    // The key covers what the container shows itself: the share picture, its chip and the texts.
    // The remote participants are left out, so one more person joining a grid of tiles does not
    // rebuild the container; only the tiles are placed anew.
    const QString key =
        QStringList{QString::number(int(mode)), QString::number(int(L10n::lang())),
                    s.shareTrack.value_or(QString()), s.shareOwner, QString::number(s.ownTile.has_value())}
            .join(QChar(0x1F));
    if (mode != m_stageMode || key != m_stageKey) {
        buildStage(mode, s);
        m_stageKey = key;
    }

    // Every tile of this snapshot, by participant: the own tile under its own key, the others under their
    // identity (the name when there is none; a repeated key is told apart by its place).
    struct Wanted
    {
        QString key;
        const CallTileData *data;
        bool compact;
        bool floating;
    };
    std::vector<Wanted> wanted;
    std::set<QString> used;
    // Two participants without an identity who are both named Guest get n:Guest and n:Guest#2. The
    // prefixes keep an identity from meeting an equal name or the key self.
    auto keyOf = [&](const CallTileData &t) {
        QString k = t.isLocal ? QStringLiteral("self")
                              : (t.identity.isEmpty() ? QStringLiteral("n:") + t.name : QStringLiteral("i:") + t.identity);
        const QString base = k;
        for (int n = 2; used.contains(k); ++n)
            k = base + QLatin1Char('#') + QString::number(n);
        used.insert(k);
        return k;
    };
    const bool speaker = mode == StageMode::Tiles && s.speakerLayout;
    for (int i = 0; i < s.remoteTiles.size(); ++i) {
        const CallTileData &t = s.remoteTiles[i];
        // Beside a shared screen every tile is compact; in the speaker layout the first remote
        // tile stays large and the others go to the strip.
        const bool compact = mode == StageMode::Share || (speaker && i > 0);
        wanted.push_back({keyOf(t), &t, compact, false});
    }
    if (s.ownTile)
        wanted.push_back({keyOf(*s.ownTile), &*s.ownTile, mode == StageMode::Share || speaker, speaker});

    // Participants who left take their tiles (and pictures) with them.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!used.contains(it->first)) {
            delete it->second;
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    QList<CallTile *> order;
    CallTile *own = nullptr;
    for (const Wanted &w : wanted) {
        CallTile *tile = tileFor(w.key, *w.data, w.compact, w.floating);
        if (w.data->isLocal)
            own = tile;
        else
            order.append(tile);
    }
    // Read after the tiles are updated, because tileFor() may have replaced the picture and
    // deleted the one this pointed to.
    m_ownVideo = own ? own->video() : nullptr;

    switch (mode) {
    case StageMode::Share: {
        if (own)
            order.append(own);
        // All tiles are taken out and inserted again from 0, which restores the order of the
        // snapshot and keeps the stretch at the end of the list last.
        for (CallTile *t : order)
            m_shareList->removeWidget(t);
        for (int i = 0; i < order.size(); ++i) {
            CallTile *t = order[i];
            // 260 / 1.6 is 162.5, cut to 162. This fixed size stays with the tile, so the other
            // modes have to lift it before they place the tile themselves.
            t->setFixedSize(260, int(260 / 1.6));
            m_shareList->insertWidget(i, t);
            t->show();
        }
        break;
    }
    case StageMode::Alone:
        // The tile is added only when it is not in this container yet, so repeated rebuilds leave
        // it in place. The waiting pill shares its grid cell and is raised each time, or a tile
        // added later would cover it.
        if (own && own->parentWidget() != m_aloneGrid->parentWidget()) {
            own->setMinimumSize(0, 0);
            own->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_aloneGrid->addWidget(own, 0, 0);
            own->show();
        }
        m_alonePill->raise();
        break;
    case StageMode::Tiles:
        if (own && !speaker)
            order.append(own);
        m_tilesBox->setTiles(order, speaker ? own : nullptr, speaker);
        break;
    case StageMode::None:
        break;
    }
}

void MeetingRoomView::buildStage(StageMode mode, const CallViewState &s)
{
    // The tiles wait aside while the container of the new mode is made; their pictures stay.
    if (!m_park) {
        m_park = new QWidget(this);
        m_park->hide();
    }
    // The tiles sit inside the old container and would be deleted with it in the next step, so
    // they move to the park first. A change of parent hides a widget, which is why updateStage()
    // and the stage box show them again.
    for (auto &[key, tile] : m_tiles)
        tile->setParent(m_park);
    delete m_stageInner;
    m_stageInner = nullptr;
    m_tilesBox = nullptr;
    m_shareList = nullptr;
    m_aloneGrid = nullptr;
    m_alonePill = nullptr;
    m_stageMode = mode;

    auto *inner = new QWidget(m_stage);
    auto *innerLayout = lay::column(inner);
    if (mode == StageMode::Share) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Space::kL);
        auto *shareFrame = new QWidget(inner);
        shareFrame->setObjectName(QStringLiteral("room-share"));
        auto *shareCol = lay::column(shareFrame);
        shareCol->addWidget(new RoomChip(QStringLiteral("room-share-chip"),
                                         orv::tr("meet.room.screenOf", {{"name", s.shareOwner}}), kActive,
                                         QColor(0, 0, 0, 160), shareFrame),
                            0, Qt::AlignLeft | Qt::AlignTop);
        // The shared screen is requested with cover and mirror off, unlike the picture of the own
        // tile. Without a view, the stretch keeps the chip at the top.
        if (QWidget *view = m_video ? m_video(*s.shareTrack, false, false, shareFrame) : nullptr)
            shareCol->addWidget(view, 1);
        else
            shareCol->addStretch(1);
        row->addWidget(shareFrame, 1);
        auto *list = new QWidget(inner);
        list->setFixedWidth(260);
        m_shareList = lay::column(list, 10);
        m_shareList->addStretch(1);
        auto *scroll = new QScrollArea(inner);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFixedWidth(270);
        scroll->setStyleSheet(QStringLiteral("background: transparent;"));
        row->addWidget(scroll);
        innerLayout->addLayout(row);
    } else if (mode == StageMode::Alone) {
        auto *alone = new QWidget(inner);
        m_aloneGrid = lay::grid(alone);
        auto *pill = new RoomChip(QStringLiteral("room-waiting"), orv::tr("meet.room.waiting"), kNeutral,
                                  QColor(0, 0, 0, 170), alone);
        m_aloneGrid->addWidget(pill, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
        pill->setContentsMargins(0, 18, 0, 0);
        m_alonePill = pill;
        innerLayout->addWidget(alone);
    } else {
        m_tilesBox = new RoomStageBox(inner);
        auto *scroll = new QScrollArea(inner);
        scroll->setObjectName(QStringLiteral("room-grid"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(m_tilesBox);
        // QScrollArea::setWidget() turns on the background fill of the widget it is given, so the
        // fill is switched off after that call; the dark page then shows between the tiles.
        scroll->viewport()->setAutoFillBackground(false);
        m_tilesBox->setAutoFillBackground(false);
        innerLayout->addWidget(scroll);
    }
    m_stageInner = inner;
    m_stage->layout()->addWidget(inner);
}

// Needs m_stageRow, so it may run only while the stage is the body, as in show(). The key lists
// each person with name, speaking, microphone and picture, so the panel is built again as soon as
// one of these changes.
void MeetingRoomView::updatePanel(const CallViewState &s)
{
    if (!s.peopleOpen) {
        delete m_panel;
        m_panel = nullptr;
        m_panelKey.clear();
        return;
    }
    QStringList parts{QString::number(int(L10n::lang()))};
    auto add = [&](const CallTileData &t) {
        parts << t.name << QString::number(t.isLocal) << QString::number(t.speaking) << QString::number(t.micOn)
              << QString::number(t.hasVideo);
    };
    if (s.ownTile)
        add(*s.ownTile);
    for (const CallTileData &t : s.remoteTiles)
        add(t);
    const QString key = parts.join(QChar(0x1F));
    if (m_panel && key == m_panelKey)
        return;
    delete m_panel;
    m_panel = peoplePanel(s);
    m_stageRow->addWidget(m_panel);
    m_panelKey = key;
}

QWidget *MeetingRoomView::topBar(const CallViewState &s)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("room-top-bar"));
    bar->setFixedHeight(60);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Space::kXxs);
    auto *title = roomText(s.title, Qt::white, 15, QFont::DemiBold, bar);
    title->setObjectName(QStringLiteral("room-title"));
    title->setMinimumWidth(80);
    // Ignored takes the text width out of the layout's reckoning, so a long title is cut instead
    // of pushing the other items out; the minimum of 80 is what it keeps.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(title);
    QStringList sub;
    if (!s.hostName.isEmpty())
        sub << orv::tr("meet.host", {{"name", s.hostName}});
    // The own tile counts too: 3 others and the user give 4. The key in show() uses the same sum.
    sub << meetCount("meet.participants", qint64(s.remoteTiles.size()) + (s.ownTile ? 1 : 0));
    auto *subtitle = roomText(sub.join(QStringLiteral(" · ")), kNeutral, 12, QFont::Normal, bar);
    subtitle->setObjectName(QStringLiteral("room-subtitle"));
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    if (s.recording)
        row->addWidget(new RoomChip(QStringLiteral("room-rec-badge"), orv::tr("meet.room.recBadge"),
                                    Qt::white, kDanger, bar));
    // After the end the bar keeps the titles and the recording badge, while face status, quality,
    // clock and the two buttons are left out.
    if (s.phase != CallPhase::Ended) {
        if (s.faceStatus != CallFaceStatus::Disabled) {
            const bool ok = s.faceStatus == CallFaceStatus::Ok;
            row->addWidget(new RoomChip(QStringLiteral("room-face-chip"),
                                        orv::tr(ok ? "meet.room.faceOk" : "meet.room.faceMissing"),
                                        ok ? kGood : kAttentionSmall, QColor(255, 255, 255, 20), bar));
        }
        const QualityLook look = qualityLook(s.quality);
        auto *quality = new QWidget(bar);
        quality->setObjectName(QStringLiteral("room-quality-chip"));
        quality->setToolTip(orv::tr(look.labelKey));
        auto *qRow = new QHBoxLayout(quality);
        qRow->setContentsMargins(10, 0, 10, 0);
        qRow->addWidget(new SignalBars(look.lit, look.color, 12, quality));
        row->addWidget(quality);
        m_clock = roomText(QString(), Qt::white, 13, QFont::DemiBold, bar);
        m_clock->setObjectName(QStringLiteral("room-clock"));
        QFont figures = m_clock->font();
        figures.setFamily(QStringLiteral("Orvanta Figures"));
        m_clock->setFont(figures);
        row->addWidget(m_clock);
        auto *layoutBtn = new CallCtrlButton(
            QStringLiteral("room-layout"), orv::tr(s.speakerLayout ? "meet.room.grid" : "meet.room.speaker"),
            true, false, {}, bar);
        layoutBtn->setFixedSize(44, 44);
        connect(layoutBtn, &QAbstractButton::clicked, this, &MeetingRoomView::layoutPressed);
        row->addWidget(layoutBtn);
        auto *people = new CallCtrlButton(QStringLiteral("room-people"), orv::tr("meet.room.people"), true,
                                          s.peopleOpen, {}, bar);
        people->setFixedSize(44, 44);
        connect(people, &QAbstractButton::clicked, this, &MeetingRoomView::peoplePressed);
        row->addWidget(people);
    }
    return bar;
}

QWidget *MeetingRoomView::notices(const CallViewState &s, qint64 allowedAbsence)
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("room-notices"));
    auto *column = lay::column(box, 0);
    if (s.phase == CallPhase::Reconnecting)
        column->addWidget(notice(QStringLiteral("room-notice-reconnecting"), orv::tr("meet.room.reconnecting"),
                                 kAttention, box));
    if (s.faceStatus == CallFaceStatus::Warning)
        column->addWidget(
            notice(QStringLiteral("room-notice-face-warn"), orv::tr("meet.room.faceWarn"), kAttention, box));
    if (s.faceStatus == CallFaceStatus::Alerted)
        column->addWidget(notice(QStringLiteral("room-notice-face-alert"),
                                 orv::tr("meet.room.faceAlert", {{"n", QString::number(allowedAbsence)}}),
                                 kDanger, box));
    // With nothing to report the empty box is deleted and null returned, so setPart() leaves the
    // place out and the body moves up.
    if (column->count() == 0) {
        delete box;
        return nullptr;
    }
    return box;
}

QWidget *MeetingRoomView::notice(const QString &key, const QString &text, const QColor &color, QWidget *parent)
{
    auto *band = new QWidget(parent);
    band->setObjectName(key);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, color);
    band->setPalette(pal);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(18, 8, 18, 8);
    auto *label = roomText(text, Qt::white, 13, QFont::DemiBold, band);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return band;
}

QWidget *MeetingRoomView::connecting()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("room-connecting"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    auto *title = roomText(orv::tr("meet.room.connecting"), Qt::white, 17, QFont::DemiBold, box);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *sub = roomText(orv::tr("meet.room.preparing"), kNeutral, 13, QFont::Normal, box);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addStretch(1);
    return box;
}

QWidget *MeetingRoomView::peoplePanel(const CallViewState &s)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("room-people-panel"));
    panel->setFixedWidth(320);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0x13, 0x18, 0x22));
    panel->setPalette(pal);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(Space::kM);
    // The user is listed first and counted, so the number in the heading equals the lines below
    // it.
    QList<CallTileData> rows;
    if (s.ownTile)
        rows.append(*s.ownTile);
    rows.append(s.remoteTiles);
    auto *head = new QHBoxLayout;
    head->addWidget(roomText(orv::tr("meet.room.peopleN", {{"n", QString::number(rows.size())}}), Qt::white,
                             14, QFont::DemiBold, panel),
                    1);
    auto *close =
        new CallCtrlButton(QStringLiteral("room-people-close"), orv::tr("btn.close"), true, false, {}, panel);
    close->setFixedSize(44, 44);
    // This is the same signal as that of the people buttons. It toggles, and since the panel is
    // open, a press closes it.
    connect(close, &QAbstractButton::clicked, this, &MeetingRoomView::peoplePressed);
    head->addWidget(close);
    col->addLayout(head);
    for (const CallTileData &t : rows) {
        auto *line = new QWidget(panel);
        line->setObjectName(QStringLiteral("room-person"));
        auto *row = lay::row(line);
        auto *avatar = roomText(callInitials(t.name), Qt::white, 12, QFont::DemiBold, line);
        avatar->setFixedSize(32, 32);
        avatar->setAlignment(Qt::AlignCenter);
        const QColor dot = t.speaking ? kSpeaking : callAvatarColor(t.name);
        // A radius of 16 on a square of 32 makes a circle. The green border is added only while
        // the person speaks.
        avatar->setStyleSheet(
            QStringLiteral("background:%1;border-radius:16px;%2")
                .arg(callAvatarColor(t.name).name(),
                     t.speaking ? QStringLiteral("border:2px solid %1;").arg(dot.name()) : QString()));
        row->addWidget(avatar);
        auto *name = roomText(t.isLocal ? orv::tr("meet.room.me", {{"name", t.name}}) : t.name, Qt::white, 13,
                              QFont::Normal, line);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        row->addWidget(new RoomSignView(RoomSign::Mic, t.micOn ? kNeutral : kDangerSmall, !t.micOn, line));
        row->addWidget(
            new RoomSignView(RoomSign::Cam, t.hasVideo ? kNeutral : kDangerSmall, !t.hasVideo, line));
        col->addWidget(line);
    }
    col->addStretch(1);
    return panel;
}

QWidget *MeetingRoomView::controls(const CallViewState &s)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("room-controls"));
    bar->setFixedHeight(88);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 10, 18, 10);
    auto *left = roomText(orv::tr(s.isHost ? "meet.room.hostYou" : "meet.room.secure"), kNeutral, 13,
                          QFont::Normal, bar);
    left->setObjectName(QStringLiteral("room-secure"));
    // The area on the right has the same 260, so the stretches between them keep the buttons near
    // the middle whatever this text says.
    left->setFixedWidth(260);
    row->addWidget(left);
    row->addStretch(1);
    auto add = [&](CallCtrlButton *b, void (MeetingRoomView::*signal)()) {
        connect(b, &QAbstractButton::clicked, this, signal);
        row->addWidget(b);
        row->addSpacing(12);
    };
    add(new CallCtrlButton(QStringLiteral("ctl-mic"), orv::tr(s.micOn ? "meet.ctl.mic" : "meet.ctl.muted"),
                           s.micOn, false, {}, bar),
        &MeetingRoomView::micPressed);
    // The exclamation mark appears only while a required camera is off and goes with the next
    // rebuild after it is on.
    add(new CallCtrlButton(QStringLiteral("ctl-cam"),
                           orv::tr(s.cameraOn ? "meet.ctl.cam" : "meet.ctl.camOff"), s.cameraOn, false,
                           s.cameraRequired && !s.cameraOn ? QStringLiteral("!") : QString(), bar),
        &MeetingRoomView::cameraPressed);
    if (s.desktop)
        add(new CallCtrlButton(QStringLiteral("ctl-share"),
                               orv::tr(s.sharing ? "meet.ctl.stop" : "meet.ctl.screen"), true, s.sharing, {},
                               bar),
            &MeetingRoomView::sharePressed);
    add(new CallCtrlButton(QStringLiteral("ctl-people"), orv::tr("meet.room.people"), true, s.peopleOpen, {},
                           bar),
        &MeetingRoomView::peoplePressed);
    row->addStretch(1);
    auto *right = new QWidget(bar);
    right->setFixedWidth(260);
    auto *rightRow = lay::row(right);
    rightRow->addStretch(1);
    auto *leave = new RoomPlainButton(QStringLiteral("ctl-leave"), orv::tr("meet.room.leave"), kDanger,
                                      RoomSign::HangUp, right);
    connect(leave, &QAbstractButton::clicked, this, &MeetingRoomView::leavePressed);
    rightRow->addWidget(leave);
    row->addWidget(right);
    return bar;
}

QWidget *MeetingRoomView::endView(const CallViewState &s)
{
    struct EndLook
    {
        QColor color;
        const char *title;
        const char *text;
        bool rejoin;
    };
    // Starts from the look of a failed join, which also serves when no reason is set. Rejoining is
    // offered except after Kicked and MeetingEnded.
    EndLook look{kDanger, "meet.end.failed", "meet.end.failed.text", true};
    switch (s.endReason.value_or(CallEndReason::JoinFailed)) {
    case CallEndReason::Kicked:
        look = {kDanger, "meet.end.kicked", "meet.end.kicked.text", false};
        break;
    case CallEndReason::MeetingEnded:
        look = {kEndedGreen, "meet.end.ended", "meet.end.ended.text", false};
        break;
    case CallEndReason::OtherDevice:
        look = {kAttention, "meet.end.other", "meet.end.other.text", true};
        break;
    case CallEndReason::ConnectionLost:
        look = {kAttention, "meet.end.lost", "meet.end.lost.text", true};
        break;
    case CallEndReason::JoinFailed:
        break;
    }
    // The message of a failed join replaces the standard text unless it is empty. For the other
    // reasons errorText is not looked at.
    const bool failed = !s.endReason || *s.endReason == CallEndReason::JoinFailed;
    const QString text = failed && s.errorText && !s.errorText->isEmpty() ? *s.errorText : orv::tr(look.text);

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("room-end"));
    auto *outer = new QVBoxLayout(box);
    outer->addStretch(1);
    auto *card = new QWidget(box);
    card->setFixedWidth(440);
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, QColor(0x16, 0x1C, 0x27));
    card->setPalette(pal);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 24);
    col->setSpacing(10);
    auto *badge =
        new RoomChip(QStringLiteral("room-end-badge"), QString(), look.color, look.color.darker(250), card);
    // The chip has no text, so its size is cut to 28 x 28, which puts the dot, painted from 10 to
    // 18, in the middle.
    badge->setFixedSize(28, 28);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto *title = roomText(orv::tr(look.title), Qt::white, 18, QFont::DemiBold, card);
    title->setObjectName(QStringLiteral("room-end-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    col->addWidget(title);
    auto *body = roomText(text, kNeutral, 13, QFont::Normal, card);
    body->setObjectName(QStringLiteral("room-end-text"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    col->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // A fill with alpha 0 selects the outlined look in RoomPlainButton, unlike the filled rejoin
    // button beside it.
    auto *close = new RoomPlainButton(QStringLiteral("room-end-close"), orv::tr("btn.close"), Qt::transparent,
                                      std::nullopt, card);
    connect(close, &QAbstractButton::clicked, this, &MeetingRoomView::closePressed);
    buttons->addWidget(close);
    if (look.rejoin) {
        auto *rejoin = new RoomPlainButton(QStringLiteral("room-end-rejoin"), orv::tr("meet.end.rejoin"),
                                           kEndedGreen, RoomSign::Refresh, card);
        connect(rejoin, &QAbstractButton::clicked, this, &MeetingRoomView::rejoinPressed);
        buttons->addWidget(rejoin);
    }
    buttons->addStretch(1);
    col->addLayout(buttons);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return box;
}

} // namespace orv
