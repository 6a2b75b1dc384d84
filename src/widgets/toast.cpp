#include "widgets/toast.h"

#include "l10n/tr.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/error_text.h"
#include "widgets/icon_btn.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"
#include "widgets/plain_label.h"
#include "widgets/root_window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr int kMaxWidth = 440;
// A widget with this property set to true (a meeting's cards) is read as a whole: the toast keeps off
// all of it, not only off its buttons.
constexpr char kToastKeepsClear[] = "orvToastKeepsClear";
constexpr int kMargin = 24;
// How far apart the places a toast may take lie along the window.
constexpr int kStep = 40;

QColor lightOf(Tone tone)
{
    const QColor c = toneStrong(tone);
    const qreal k = 0.45;
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * k, c.greenF() + (1 - c.greenF()) * k,
                            c.blueF() + (1 - c.blueF()) * k);
}

Glyph glyphOf(Tone tone)
{
    switch (tone) {
    case Tone::Success:
        return Glyph::CheckCircle;
    case Tone::Danger:
        return Glyph::ErrorCircle;
    case Tone::Warning:
        return Glyph::WarningTriangle;
    case Tone::Info:
    case Tone::Neutral:
    case Tone::Violet:
        break;
    }
    return Glyph::InfoCircle;
}

class ToastIcon final : public QWidget
{
public:
    ToastIcon(Glyph glyph, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_color(color)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, m_glyph, rect(), m_color);
    }

private:
    Glyph m_glyph;
    QColor m_color;
};

// The toast's text button: light accent text on the dark box.
class ToastAction final : public QAbstractButton
{
public:
    ToastAction(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setFont(Tx::button().font());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 20, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 28));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        p.setPen(QColor::fromRgba(0xFF9DBDFF));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// What a toast must not stand over, in global pixels: the controls of the window and its open dialogs
// (buttons, fields, and anything that shows the hand cursor: a tile or a row that opens its page), its
// figures and statuses, what is kept clear as a whole (the top bar, a meeting's card), and, less, the
// rows of a table.
struct ToastObstacles
{
    QList<QRect> controls;
    QList<QRect> rows;
};

bool toastCoversControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
}

// The part of `w` on view: clipped by its parents, in global pixels.
QRect toastVisiblePart(const QWidget *w)
{
    QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    return shown;
}

ToastObstacles toastObstacles(QWidget *host, const QWidget *self)
{
    ToastObstacles out;
    QList<QWidget *> tops{host};
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != host && top != self && top->isVisible() && qobject_cast<QDialog *>(top))
            tops << top;
    for (QWidget *top : tops)
        for (QWidget *w : top->findChildren<QWidget *>()) {
            // The toast hangs under the window: its own buttons are no obstacle to it.
            if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w == self ||
                (self && self->isAncestorOf(w)))
                continue;
            if (qobject_cast<OrvTableBase *>(w)) {
                out.rows << toastVisiblePart(w);
                continue;
            }
            // What stands over the pages to be read (a meeting's card) is kept clear as a whole.
            if (w->property(kToastKeepsClear).toBool()) {
                if (const QRect r = toastVisiblePart(w); !r.isEmpty())
                    out.controls << r;
                continue;
            }
            // A figure and a status are read: the toast keeps off them as off a control.
            const bool read = qobject_cast<MoneyText *>(w) || qobject_cast<StatusPill *>(w);
            if (!read && (!w->isEnabled() || !toastCoversControl(w)))
                continue;
            if (const QRect r = toastVisiblePart(w); !r.isEmpty())
                out.controls << r;
        }
    return out;
}

// Where a toast of `size` stands: the bottom-right corner of the window when it hides nothing there,
// else the first place along the bottom edge, then the top edge, then the rows between, that covers no
// control and no table; where every place covers something, the one that covers the fewest controls.
QPoint freeSpot(QWidget *host, const QWidget *self, const QSize &size)
{
    const QRect area(host->mapToGlobal(QPoint(0, 0)), host->size());
    const int right = area.right() + 1 - size.width() - kMargin;
    const int bottom = area.bottom() + 1 - size.height() - kMargin;
    const int top = area.top() + kMargin;
    QList<int> rows{bottom, top};
    for (int y = bottom - kStep; y > top; y -= kStep)
        rows << y;
    const ToastObstacles obstacles = toastObstacles(host, self);
    QPoint best(right, bottom);
    qint64 fewest = -1;
    for (const int y : rows)
        for (int x = right; x >= area.left() + kMargin; x -= kStep) {
            const QRect spot(QPoint(x, y), size);
            qint64 cost = 0;
            for (const QRect &r : obstacles.controls)
                cost += spot.intersects(r) ? 1000 : 0;
            for (const QRect &r : obstacles.rows)
                cost += spot.intersects(r) ? 1 : 0;
            if (fewest < 0 || cost < fewest) {
                fewest = cost;
                best = spot.topLeft();
            }
            if (cost == 0)
                return best;
        }
    return best;
}

class ToastView final : public QWidget
{
public:
    ToastView(QWidget *host, const QString &message, Tone tone, const QString &actionLabel,
              std::function<void()> onAction)
        : QWidget(host, Qt::ToolTip | Qt::FramelessWindowHint)
        , m_host(host)
    {
        setObjectName(QStringLiteral("toast"));
        setProperty("glyph", int(glyphOf(tone)));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(message);
        setMaximumWidth(kMaxWidth);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 10, 12);
        row->setSpacing(Space::kL);
        row->addWidget(new ToastIcon(glyphOf(tone), lightOf(tone), this), 0, Qt::AlignTop);
        auto *text = new PlainLabel(message, Tx::body().withSize(13.5).withColor(Pal::white()), this);
        text->setObjectName(QStringLiteral("toast-message"));
        row->addWidget(text, 1, Qt::AlignVCenter);
        if (!actionLabel.isEmpty()) {
            auto *action = new ToastAction(actionLabel, this);
            action->setObjectName(QStringLiteral("toast-action"));
            QObject::connect(action, &QAbstractButton::clicked, action, [onAction = std::move(onAction)] {
                const std::function<void()> run = onAction;
                Toast::hide();
                if (run)
                    run();
            });
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
        QColor closeColor = Pal::white();
        closeColor.setAlphaF(0.7);
        auto *close = new IconBtn(Glyph::Close, orv::tr("btn.close"),
                                  {.color = closeColor,
                                   .size = 16,
                                   .key = QStringLiteral("toast-close"),
                                   .onPressed = [] { Toast::hide(); }},
                                  this);
        row->addWidget(close, 0, Qt::AlignTop);

        m_host->installEventFilter(this);
        // A page that rebuilds under a standing toast (a dialog closes, a list reloads) can put a
        // control where the toast stands: look again once the window has settled.
        m_recheck.setSingleShot(true);
        m_recheck.setInterval(0);
        QObject::connect(&m_recheck, &QTimer::timeout, this, [this] { moveOffCoveredControl(); });
        qApp->installEventFilter(this);
    }

    void place()
    {
        if (!m_host)
            return;
        const int w = std::min(kMaxWidth, std::max(minimumSizeHint().width(), sizeHint().width()));
        resize(w, heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height());
        move(freeSpot(m_host, this, size()));
    }

    // Moves only when the toast now covers a control: a toast that still stands clear stays put, so
    // it does not jump about while the user reads it.
    void moveOffCoveredControl()
    {
        if (!m_host || !isVisible())
            return;
        const QRect here = geometry();
        const ToastObstacles obstacles = toastObstacles(m_host, this);
        if (std::any_of(obstacles.controls.begin(), obstacles.controls.end(),
                        [&here](const QRect &r) { return here.intersects(r); }))
            place();
    }

protected:
    // The filter sees every object of the application, the web engine's too, whose classes carry no
    // type information: the sanitizer's type check cannot tell them from a wrong type, so it is off
    // here. Only the event's type is read before the object is known to be a widget.
    __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_host && watched != this) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::LayoutRequest:
                if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_host)
                    m_recheck.start();
                break;
            default:
                break;
            }
            return QWidget::eventFilter(watched, event);
        }
        if (watched == m_host) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            case QEvent::Hide:
                Toast::hide();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::ink());
        p.drawRoundedRect(QRectF(rect()), Radius::kMenu, Radius::kMenu);
    }

private:
    QPointer<QWidget> m_host;
    QTimer m_recheck;
};

// A pending approval is news, not a failure; no connection needs attention; the rest failed.
Tone toneOfFailure(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::PendingApproval:
        return Tone::Info;
    case ErrorKind::Network:
        return Tone::Warning;
    default:
        return Tone::Danger;
    }
}

struct ToastState
{
    QPointer<QWidget> current;
    QPointer<QTimer> timer;
    bool muted = false;
};

ToastState &state()
{
    static ToastState s;
    return s;
}

} // namespace

void Toast::show(QWidget *context, const QString &message, Tone tone, std::chrono::milliseconds duration,
                 const QString &actionLabel, std::function<void()> onAction)
{
    if (state().muted)
        return;
    QWidget *host = rootWindow(context);
    if (!host || !host->isVisible())
        return;
    hide();

    auto *view = new ToastView(host, message, tone, actionLabel, std::move(onAction));
    // Modality blocks every window that is not the modal dialog or one of its transient children: hang
    // the toast under the dialog open now, so that its buttons keep working.
    view->winId();
    if (QWindow *modal = QGuiApplication::modalWindow(); modal && view->windowHandle())
        view->windowHandle()->setTransientParent(modal);
    view->place();
    view->show();
    view->raise();
    // The write that shows a toast often closes its dialog or page right after: the toast takes its
    // place again over what then stands.
    QTimer::singleShot(0, view, [view] { view->place(); });
    QAccessibleEvent announce(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);

    auto *timer = new QTimer(view);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, view, [] { Toast::hide(); });
    timer->start(duration);
    state().current = view;
    state().timer = timer;
}

void Toast::error(QWidget *context, const std::exception_ptr &error)
{
    show(context, errorDisplayText(error), toneOfFailure(errorKind(error)), kErrorDuration);
}

void Toast::error(QWidget *context, const std::exception_ptr &error, const ErrorCodeTexts &own)
{
    show(context, errorDisplayText(error, own), toneOfFailure(errorKind(error)), kErrorDuration);
}

void Toast::error(QWidget *context, const std::exception &error)
{
    show(context, errorDisplayText(error), toneOfFailure(errorKind(error)), kErrorDuration);
}

void Toast::hide()
{
    ToastState &s = state();
    if (s.timer)
        s.timer->stop();
    if (s.current) {
        s.current->hide();
        s.current->deleteLater();
    }
    s.current = nullptr;
    s.timer = nullptr;
}

bool Toast::isMuted()
{
    return state().muted;
}

void Toast::setMuted(bool muted)
{
    state().muted = muted;
}

QWidget *Toast::current()
{
    return state().current;
}

} // namespace orv
