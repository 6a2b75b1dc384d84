#include "theme/orv_theme.h"

#include "theme/fonts.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace orv {

namespace {

// The text fields whose box the style paints (the style sheet gives them padding, colours and font).
bool isTextField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w);
}

// A rounded box whose stroke lies inside `r`, so a wider stroke never leaves the widget.
void paintBox(QPainter *p, const QRect &r, qreal radius, const QColor &fill, const QColor &line, qreal width)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(line, width));
    p->setBrush(fill);
    const qreal inset = width / 2;
    p->drawRoundedRect(QRectF(r).adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p->restore();
}

// A text field: white with a line border; accent and 1.6 pixels while focused, danger on error (the
// widget's "error" property), a raised fill while disabled.
void paintField(QPainter *p, const QStyleOption *o, const QWidget *w)
{
    const bool enabled = o->state & QStyle::State_Enabled;
    const bool focused = enabled && (o->state & QStyle::State_HasFocus);
    const bool error = w && w->property("error").toBool();
    const QColor line = error ? Pal::danger() : focused ? Pal::accent() : Pal::line();
    paintBox(p, o->rect, Radius::kControl, enabled ? Pal::white() : Pal::raised(), line,
             focused ? Stroke::kFieldFocus : Stroke::kField);
}

// A check box: corners of 4 and a 1.5-pixel border in line; checked, an accent box with a white tick.
void paintCheck(QPainter *p, const QStyleOption *o)
{
    const bool enabled = o->state & QStyle::State_Enabled;
    const bool on = o->state & (QStyle::State_On | QStyle::State_NoChange);
    QColor accent = enabled ? Pal::accent() : Pal::accentDisabled();
    if (!on) {
        paintBox(p, o->rect, Radius::kCheck, enabled ? Pal::white() : Pal::raised(),
                 enabled ? Pal::line() : Pal::lightLine(), Stroke::kCheck);
        return;
    }
    paintBox(p, o->rect, Radius::kCheck, accent, accent, Stroke::kCheck);
    const QRectF r(o->rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(Pal::white(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    if (o->state & QStyle::State_NoChange) {
        p->drawLine(QPointF(r.left() + r.width() * 0.28, r.center().y()),
                    QPointF(r.right() - r.width() * 0.28, r.center().y()));
    } else {
        QPainterPath tick;
        tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
        tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.68);
        tick.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.34);
        p->drawPath(tick);
    }
    p->restore();
}

// Fusion draws the same on every platform; the proxy adds the hints the style sheet cannot set and
// paints what needs fractional line widths (style sheets round them to whole pixels).
class OrvStyle final : public QProxyStyle
{
public:
    explicit OrvStyle(int toolTipDelayMs)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_toolTipDelayMs(toolTipDelayMs)
    {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_toolTipDelayMs;
        if (hint == SH_ToolTipLabel_Opacity)
            return 255;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // The field border keeps one pixel of room in every state: a focused field's wider line is
        // drawn into its padding, so the text never moves.
        if (metric == PM_DefaultFrameWidth && isTextField(widget))
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // A multi-line field holds paragraphs that Qt lays out whole on every keystroke; shaping them
    // through HarfBuzz made each key cost milliseconds at a few thousand characters. Latin and
    // Cyrillic need no shaping (Qt still shapes the scripts that require it).
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget)) {
            QFont font = widget->font();
            if (!(font.styleStrategy() & QFont::PreferNoShaping)) {
                font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
                widget->setFont(font);
            }
        }
    }
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_PanelLineEdit:
        case PE_FrameLineEdit:
            if (qobject_cast<const QLineEdit *>(widget)) {
                paintField(painter, option, widget);
                return;
            }
            break;
        case PE_Frame:
            if (isTextField(widget)) {
                paintField(painter, option, widget);
                return;
            }
            break;
        case PE_IndicatorCheckBox:
            paintCheck(painter, option);
            return;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    int m_toolTipDelayMs;
};

QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 3);
}

// Style sheets keep fractional sizes only in points.
QString pt(qreal px)
{
    return QString::number(pointSizeForPixels(px), 'f', 3) + QStringLiteral("pt");
}

QPalette lightPalette()
{
    QPalette p;
    const auto both = [&p](QPalette::ColorRole role, const QColor &c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
    };
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, Pal::page());
        p.setColor(g, QPalette::Base, Pal::white());
        p.setColor(g, QPalette::AlternateBase, Pal::raised());
        p.setColor(g, QPalette::Button, Pal::white());
        p.setColor(g, QPalette::ToolTipBase, Pal::ink());
        p.setColor(g, QPalette::ToolTipText, Pal::white());
        p.setColor(g, QPalette::Light, Pal::white());
        p.setColor(g, QPalette::Midlight, Pal::lightLine());
        p.setColor(g, QPalette::Mid, Pal::line());
        p.setColor(g, QPalette::Dark, Pal::muted());
        p.setColor(g, QPalette::Shadow, Pal::menuShadow());
        p.setColor(g, QPalette::Link, Pal::accent());
        p.setColor(g, QPalette::LinkVisited, Pal::accent());
        p.setColor(g, QPalette::PlaceholderText, Pal::faint());
        // Selections sit on the soft accent with ink text: the look has no strong highlight colour.
        p.setColor(g, QPalette::Highlight, Pal::accentSoft());
        p.setColor(g, QPalette::HighlightedText, Pal::ink());
    }
    both(QPalette::WindowText, Pal::ink());
    both(QPalette::Text, Pal::ink());
    both(QPalette::ButtonText, Pal::ink());
    both(QPalette::BrightText, Pal::white());
    p.setColor(QPalette::Disabled, QPalette::WindowText, Pal::faint());
    p.setColor(QPalette::Disabled, QPalette::Text, Pal::faint());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Pal::faint());
    return p;
}

QString lightStyleSheet()
{
    const TextStyle button = Tx::button();
    QString s;
    // Tooltips: an ink box with white text.
    s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px;"
                        " padding: 6px 10px; font-size: %4; font-weight: 500; }\n")
             .arg(css(Pal::ink()), css(Pal::white()))
             .arg(Radius::kTooltip)
             .arg(pt(12));
    // Text fields: 12 pixels from the outer edge to the text on all sides (the 1-pixel border
    // included); their box (white, a line border that turns accent and 1.6 pixels wide on focus,
    // danger on error) is painted by the style, so the rule sets no border and no background.
    s += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { color: %1; padding: %2px;"
                        " selection-background-color: %3; selection-color: %1; font-size: %4; }\n")
             .arg(css(Pal::ink()))
             .arg(kFieldPadding - 1)
             .arg(css(Pal::accentSoft()), pt(13.5));
    s += QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %1; }\n")
             .arg(css(Pal::faint()));
    // Spin boxes and drop-downs keep a style-sheet border (whole pixels only).
    const QString boxes = QStringLiteral("QAbstractSpinBox, QComboBox");
    s += QStringLiteral("%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: %5px;"
                        " padding: %6px; selection-background-color: %7; selection-color: %3;"
                        " font-size: %8; }\n")
             .arg(boxes, css(Pal::white()), css(Pal::ink()), css(Pal::line()))
             .arg(Radius::kControl)
             .arg(kFieldPadding - 1)
             .arg(css(Pal::accentSoft()), pt(13.5));
    s += QStringLiteral("QAbstractSpinBox:focus, QComboBox:focus { border: 2px solid %1; padding: 10px; }\n")
             .arg(css(Pal::accent()));
    s += QStringLiteral("QAbstractSpinBox[error=\"true\"], QComboBox[error=\"true\"] { border: 1px solid %1; }\n"
                        "QAbstractSpinBox[error=\"true\"]:focus, QComboBox[error=\"true\"]:focus"
                        " { border: 2px solid %1; padding: 10px; }\n")
             .arg(css(Pal::danger()));
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 24px; }\n");
    // A drop-down's list opens under its field, whole (no scroll arrows for a short list), in a thin
    // frame of the kit's line colour rather than the style's dark one.
    s += QStringLiteral("QComboBox { combobox-popup: 0; }\n"
                        "QComboBoxPrivateContainer { border: none; background-color: %1; }\n"
                        "QComboBox QAbstractItemView { border: 1px solid %2; background-color: %1; color: %3;"
                        " selection-background-color: %4; selection-color: %3; outline: 0px; }\n")
             .arg(css(Pal::white()), css(Pal::line()), css(Pal::ink()), css(Pal::hover()));
    // Standard push buttons (those the kit does not draw): the outlined form.
    s += QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
             " padding: 10px 14px; min-height: 18px; font-size: %5; font-weight: %6; }\n"
             "QPushButton:hover { background-color: %7; }\n"
             "QPushButton:disabled { color: %8; }\n")
             .arg(css(Pal::white()), css(Pal::ink()), css(Pal::line()))
             .arg(Radius::kControl)
             .arg(pt(button.size))
             .arg(button.weight)
             .arg(css(Pal::hover()), css(Pal::faint()));
    // Dialogs and menus.
    s += QStringLiteral("QDialog { background-color: %1; }\n").arg(css(Pal::white()));
    s += QStringLiteral(
             "QMenu { background-color: %1; border: 1px solid %2; border-radius: %3px; padding: 6px 0px; }\n"
             "QMenu::item { padding: 8px 16px; color: %4; background: transparent; }\n"
             "QMenu::item:selected { background-color: %5; }\n"
             "QMenu::item:disabled { color: %6; }\n"
             "QMenu::separator { height: 1px; background: %2; margin: 4px 0px; }\n")
             .arg(css(Pal::white()), css(Pal::line()))
             .arg(Radius::kMenu)
             .arg(css(Pal::ink()), css(Pal::hover()), css(Pal::faint()));
    // Scroll bars: 6 pixels, round ends, a muted thumb at 35 %.
    QColor thumb = Pal::muted();
    thumb.setAlphaF(0.35);
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 6px; margin: 0px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0px; }\n"
             "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(css(thumb));
    // Progress: accent on a soft accent track.
    s += QStringLiteral(
             "QProgressBar { background-color: %1; border: none; border-radius: 2px; text-align: center; }\n"
             "QProgressBar::chunk { background-color: %2; border-radius: 2px; }\n")
             .arg(css(Pal::accentSoft()), css(Pal::accent()));
    // Date pickers: white, an accent header with white text.
    s += QStringLiteral(
             "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }\n"
             "QCalendarWidget QToolButton { color: %2; background: transparent; font-weight: 600; }\n"
             "QCalendarWidget QAbstractItemView { background-color: %2; selection-background-color: %3;"
             " selection-color: %4; font-size: %5; }\n")
             .arg(css(Pal::accent()), css(Pal::white()), css(Pal::accentSoft()), css(Pal::ink()), pt(13));
    return s;
}

} // namespace

OrvTheme OrvTheme::light()
{
    OrvTheme t;
    t.m_palette = lightPalette();
    t.m_font = Tx::body().font();
    t.m_styleSheet = lightStyleSheet();
    return t;
}

void OrvTheme::apply(QApplication &app) const
{
    Fonts::registerBundled();
    app.setStyle(new OrvStyle(m_toolTipDelayMs));
    app.setPalette(m_palette);
    app.setFont(m_font);
    app.setStyleSheet(m_styleSheet);
}

} // namespace orv
