#pragma once

#include "services/meetings/meeting_alert.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace orv {

class TextLine;

class MeetingBannerStack;

// The banner cards of the invitation watcher: where the shell's pages give up a strip at their foot, the
// newest stands there as a low bar across the page column (the others behind its "+n"); elsewhere (a
// meeting's own pages) they stand as a column of cards above the page: at most three, newest on top. Invitations and reminders close themselves
// after 25 s; a started meeting's banner stays while the meeting is live.
class MeetingBannerHost final : public QObject, public MeetingBannerView
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAutoClose{25000};
    // How often a standing card's countdown is written again.
    static constexpr std::chrono::milliseconds kTick{1000};
    static constexpr int kMaxBanners = 3;

    MeetingBannerHost();
    ~MeetingBannerHost() override;

    void show(QWidget *overlay, const MeetingAlert &alert, std::function<void()> onJoin,
              std::function<void()> onOpen) override;
    void sync(const std::vector<MeetingInfo> &meetings) override;
    void clear() override;
    std::vector<MeetingAlert> alerts() const override;
    // The widget that shows the stack, or null while no banner shows.
    QWidget *stack() const;
    void setAutoClose(std::chrono::milliseconds after) { m_autoClose = after; }
    void setTickInterval(std::chrono::milliseconds every);
    // Writes the standing cards' times again from the clock (the tick does, every kTick).
    void tickClocks();

private:
    struct Item
    {
        MeetingAlert alert;
        std::function<void()> onJoin;
        std::function<void()> onOpen;
        quint64 key = 0;
        QTimer *timer = nullptr;
        bool entered = false;
    };
    void remove(quint64 key);
    void dropEntry();
    void rebuild();
    static void disposeItem(Item &item);

    std::vector<Item> m_items;
    // Meetings whose card the user closed.
    QSet<qint64> m_closed;
    QPointer<MeetingBannerStack> m_entry;
    QPointer<QWidget> m_overlay;
    quint64 m_nextKey = 1;
    std::chrono::milliseconds m_autoClose = kAutoClose;
    // Runs while a card stands: a reminder's "starts in" counts down with the clock.
    QTimer *m_tick = nullptr;
};

// The cards over the window, as a bar in the pages' strip or as a floating column; it follows the
// window's size and stays above the modal place.
class MeetingBannerStack final : public QWidget
{
    Q_OBJECT
public:
    // In the strip the pages give up: between the page's last line and the card, and between the card
    // and the window's foot.
    static constexpr int kRoomGap = 6;
    static constexpr int kRoomFoot = 6;

    explicit MeetingBannerStack(QWidget *overlay);
    ~MeetingBannerStack() override;
    void setCards(std::vector<QWidget *> cards);
    // Places the column where it covers none of the page's controls (see the .cpp); called again when
    // the window resizes, the cards change or the page under them changes.
    void place();
    // The page's visible controls (buttons, fields, drop-downs, and what shows the hand cursor: a tile
    // or a row that opens its page) under `area`, in the overlay's pixels.
    int controlsUnder(const QRect &area) const;
    // Whether only the newest card shows, the others behind its "+n" for want of a free place.
    bool isCollapsed() const { return m_collapsed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the page's visible controls stand, or with `figures` its amounts, in the overlay's pixels.
    QList<QRect> controlRects(bool figures) const;
    // What stands beside `column` (the page column the strip lies in) and holds a visible control
    // under `area`, in the overlay's pixels: the rail, when it opens over the pages; empty when none.
    QRect besideUnder(const QWidget *column, const QRect &area) const;
    static int countUnder(const QList<QRect> &controls, const QRect &area);
    // The column's height at `width` with every card, or with the newest alone.
    int heightOf(bool collapsed, int width);
    void setCollapsed(bool collapsed);
    // Lays the cards out as bars across the strip, or as the floating column's cards.
    void setBars(bool bars);

    QVBoxLayout *m_column;
    std::vector<QPointer<QWidget>> m_cards;
    bool m_collapsed = false;
    // Whether the page gave up a strip at its bottom for the cards; given back when they go.
    bool m_askedRoom = false;
    // The strip the bar stands in: it moves and resizes with the page column (the rail opening or
    // closing) without the window resizing, and the bar follows it at once.
    QPointer<QWidget> m_room;
    // What stands beside the page column (the rail): it opens over the strip without moving it.
    std::vector<QPointer<QWidget>> m_beside;
    bool m_placing = false;
};

// One banner card: the kind's strip and icon, label, title, subtitle, the meeting's conditions and the
// actions. It stands either as a compact card of the floating column, or as a low bar across the strip
// the pages give up (setBar), where every text reads whole.
class MeetingBannerCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 280;

    // A card shown for the first time fades in; a rebuilt one stands at once.
    MeetingBannerCard(const MeetingAlert &alert, std::function<void()> onJoin, std::function<void()> onOpen,
                      std::function<void()> onClose, bool enter = false, QWidget *parent = nullptr);
    static QColor accentOf(MeetingAlertKind kind);
    QString subtitle() const { return m_subtitle; }
    // Writes the subtitle again as of `now` (UTC): the countdown moves, the rest stays.
    void showTime(const QDateTime &now);
    // How many more cards wait behind this one while the column is collapsed (0: none, not shown).
    void setMore(int more);
    // Lays the card out as a bar across the strip (the width its owner gives it), or as a card of the
    // floating column.
    void setBar(bool bar);
    bool isBar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString subtitleLine() const;
    void arrange();
    void moveHeading(QWidget *into);

    QColor m_accent;
    MeetingAlert m_alert;
    QString m_subtitle;
    bool m_bar = false;
    QWidget *m_icon = nullptr;
    // The kind's label (with the live dot on a started meeting's card).
    QWidget *m_heading = nullptr;
    // The title and the conditions: one above the other on a card, side by side on a bar (wrapping).
    QWidget *m_texts = nullptr;
    TextLine *m_title = nullptr;
    TextLine *m_sub = nullptr;
    TextLine *m_more = nullptr;
    QWidget *m_action = nullptr;
    QWidget *m_close = nullptr;
};

} // namespace orv
