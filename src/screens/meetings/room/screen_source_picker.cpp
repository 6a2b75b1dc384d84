/*
 * Lets the user pick a screen or window to share in a modal dialog. The first show event starts
 * load(), which asks the media client for sources, stores the list or an error text, and calls
 * render(). render() turns that state into one page of a stacked layout: an error, a loading box,
 * or a scrolling grid of cards. A tapped card goes through select(), and the share button through
 * choose(), which accepts while a source is selected. pickScreenSource() wraps this in an
 * awaitable call that owns the dialog until the answer is read.
 */
#include "screens/meetings/room/screen_source_picker.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/plain_label.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedLayout>

#include <QCoro/QCoroSignal>

namespace orv {

namespace {

// One source: its thumbnail (or a screen or window sign) over its one-line label.
class SourceCard final : public QWidget
{
public:
    // A thumbnail that is empty or cannot be decoded leaves m_thumb null, and paintEvent() then
    // draws a sign in its place.
    SourceCard(const CaptureSource &source, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("share-source"));
        setCursor(Qt::PointingHandCursor);
        m_thumb.loadFromData(source.thumbnail);
        m_isScreen = source.isScreen;
        m_label = source.isScreen ? orv::tr("meet.share.screen") : source.name;
        setToolTip(m_label);
        setProperty("selected", selected);
        setFixedHeight(150);
    }
    bool isSelected() const { return m_selected; }
    // The property mirrors m_selected so the mark can be read from outside; an unchanged state
    // returns early and costs no repaint.
    void setSelected(bool selected)
    {
        if (m_selected == selected)
            return;
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }
    const QString &label() const { return m_label; }

protected:
    // All positions derive from the fixed height of 150: the frame spans 1 to 149, the picture 9
    // to 119, and the label 123 to 145, so the picture never runs into the text.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(m_selected ? QPen(QColor(0x1F, 0x5F, 0xE0), 2) : QPen(QColor(0xDD, 0xE3, 0xEC), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 10, 10);
        const QRectF picture = frame.adjusted(8, 8, -8, -30);
        if (!m_thumb.isNull()) {
            // The whole thumbnail is fitted and centred, not cropped: 320x180 in a 180x110 picture
            // area becomes 180x101, with the spare height split above and below.
            const QSize fitted = m_thumb.size().scaled(picture.size().toSize(), Qt::KeepAspectRatio);
            QRectF target(QPointF(0, 0), fitted);
            target.moveCenter(picture.center());
            p.drawPixmap(target.toRect(), m_thumb);
        } else {
            p.fillRect(picture, QColor(0xF1, 0xF5, 0xF9));
            const QRectF sign(picture.center() - QPointF(18, 14), QSizeF(36, 28));
            p.setPen(QPen(QColor(0x64, 0x74, 0x8B), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(sign, 3, 3);
            if (m_isScreen)
                p.drawLine(QPointF(sign.center().x(), sign.bottom()),
                           QPointF(sign.center().x(), sign.bottom() + 6));
            else
                p.drawLine(QPointF(sign.left(), sign.top() + 7), QPointF(sign.right(), sign.top() + 7));
        }
        p.setPen(QColor(0x1E, 0x29, 0x3B));
        p.setFont(Tx::body().font());
        const QRectF text(frame.left() + 8, frame.bottom() - 26, frame.width() - 16, 22);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(text.width())));
    }
    // The tap counts on release inside the card, so dragging off before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QPixmap m_thumb;
    bool m_isScreen = false;
    bool m_selected = false;
    QString m_label;
    std::function<void()> m_onTap;
};

} // namespace

// render() comes last because it needs both m_stack and m_go; with no sources and no error yet it
// shows the loading box.
ScreenSourcePicker::ScreenSourcePicker(QWidget *context, std::shared_ptr<MediaRoomClient> client)
    : OrvDialog(context, orv::tr("meet.share.title"))
{
    setObjectName(QStringLiteral("share-picker"));
    m_body = new QWidget(this);
    m_body->setFixedSize(640, 380);
    m_stack = new QStackedLayout(m_body);
    content()->addWidget(m_body);
    addAction(Btn::secondary(orv::tr("btn.cancel"),
                             {.key = QStringLiteral("share-cancel"), .onPressed = [this] { reject(); }}));
    m_go = Btn::primary(orv::tr("meet.share.go"),
                        {.key = QStringLiteral("share-go"), .onPressed = [this] { choose(); }});
    addAction(m_go);
    m_client = std::move(client);
    render();
}

void ScreenSourcePicker::showEvent(QShowEvent *event)
{
    OrvDialog::showEvent(event);
    // Loaded once, when the dialog opens: an answer that comes after it closed is dropped.
    if (m_loadStarted)
        return;
    // Set before the load starts, so a later show event of the same dialog does not ask for the
    // sources again.
    m_loadStarted = true;
    spawn(load(m_client), "screen sources");
}

ScreenSourcePicker::~ScreenSourcePicker() = default;

// The client is taken by value: the coroutine's own reference keeps it alive across the await even
// if the dialog is destroyed meanwhile.
QCoro::Task<void> ScreenSourcePicker::load(std::shared_ptr<MediaRoomClient> client)
{
    QPointer self(this);
    try {
        // A missing client is thrown inside the try so that it ends in the same error page as a
        // failed capture.
        if (!client)
            throw std::runtime_error("no media client");
        QList<CaptureSource> list = co_await client->captureSources(QSize(320, 180));
        // self is tested first, because isVisible() would read a destroyed dialog.
        if (!self || !isVisible())
            co_return;
        m_sources = list;
        m_selected = -1;
        // The first screen is preselected, else the first entry: window, window, screen gives 2,
        // two windows give 0. An empty list leaves -1, which keeps the share button disabled.
        for (int i = 0; i < list.size() && m_selected < 0; ++i)
            if (list[i].isScreen)
                m_selected = i;
        if (m_selected < 0 && !list.isEmpty())
            m_selected = 0;
    } catch (...) {
        if (!self || !isVisible())
            co_return;
        m_error = orv::tr("meet.share.failed");
    }
    render();
}

// Returns none while loading, after a failure, and for an empty list, so callers need no check of
// their own.
std::optional<CaptureSource> ScreenSourcePicker::selected() const
{
    if (!m_sources || m_selected < 0 || m_selected >= m_sources->size())
        return std::nullopt;
    return m_sources->at(m_selected);
}

void ScreenSourcePicker::select(int index)
{
    if (!m_sources || index < 0 || index >= m_sources->size())
        return;
    m_selected = index;
    // Only the cards' marks change: the grid stays as it is, scrolled where the user left it.
    if (m_cards.size() == std::size_t(m_sources->size())) {
        // The cast holds because render() is the one place that fills m_cards, and it puts in
        // SourceCard objects.
        for (std::size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i])
                static_cast<SourceCard *>(m_cards[i].data())->setSelected(int(i) == index);
        m_go->setEnabled(selected().has_value());
        return;
    }
    render();
}

void ScreenSourcePicker::choose()
{
    // Without a selection the dialog simply stays open.
    if (selected())
        accept();
}

void ScreenSourcePicker::render()
{
    // The card pointers go first, so select() cannot mark cards of a page that is being replaced.
    m_cards.clear();
    while (m_stack->count() > 0) {
        QWidget *old = m_stack->widget(0);
        m_stack->removeWidget(old);
        // removeWidget() takes the page out of the layout but does not delete it; deletion waits
        // for the event loop, so a page may be replaced from a handler of one of its own children.
        old->deleteLater();
    }
    if (m_error) {
        auto *text = new PlainLabel(*m_error, Tx::bodyMuted(), m_body);
        text->setObjectName(QStringLiteral("share-error"));
        text->setAlignment(Qt::AlignCenter);
        m_stack->addWidget(text);
    } else if (!m_sources) {
        m_stack->addWidget(new LoadingBox(380, m_body));
    } else {
        auto *grid = new QWidget(m_body);
        auto *layout = lay::grid(grid, Space::kL);
        for (int i = 0; i < m_sources->size(); ++i) {
            auto *card = new SourceCard(
                m_sources->at(i), i == m_selected, [this, i] { select(i); }, grid);
            m_cards.emplace_back(card);
            // Three cards to a row: index 4 lands in row 1, column 1.
            layout->addWidget(card, i / 3, i % 3);
        }
        for (int c = 0; c < 3; ++c)
            layout->setColumnStretch(c, 1);
        // The row after the last card takes the spare height, so cards stay at the top: 7 sources
        // fill rows 0 to 2 and row 3 stretches.
        layout->setRowStretch(int((m_sources->size() + 2) / 3), 1);
        // Two rows of cards fill the box; a third and further rows scroll rather than being cut.
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("share-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(grid);
        m_stack->addWidget(scroll);
    }
    m_go->setEnabled(selected().has_value());
}

QCoro::Task<std::optional<CaptureSource>> pickScreenSource(QWidget *context,
                                                           std::shared_ptr<MediaRoomClient> client)
{
    // The coroutine frame owns the dialog, so it outlives the await and selected() can still be
    // read after it has closed.
    const auto dialog = std::make_unique<ScreenSourcePicker>(context, std::move(client));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selected();
}

} // namespace orv
