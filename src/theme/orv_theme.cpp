#include "theme/orv_theme.h"

#include "theme/fonts.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace orv {

namespace {

// Fusion draws the same on every platform; the proxy adds the hints the style sheet cannot set.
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
    // Text fields: white, a line border that turns accent on focus and danger on error.
    const QString fields =
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox");
    s += QStringLiteral("%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: %5px;"
                        " padding: 9px 12px; selection-background-color: %6; selection-color: %3;"
                        " font-size: %7; }\n")
             .arg(fields, css(Pal::white()), css(Pal::ink()), css(Pal::line()))
             .arg(Radius::kControl)
             .arg(css(Pal::accentSoft()), pt(13.5));
    s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus,"
                        " QComboBox:focus { border: 2px solid %1; padding: 8px 11px; }\n")
             .arg(css(Pal::accent()));
    s += QStringLiteral("*[error=\"true\"] { border: 1px solid %1; }\n"
                        "*[error=\"true\"]:focus { border: 2px solid %1; padding: 8px 11px; }\n")
             .arg(css(Pal::danger()));
    s += QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %1; "
                        "background-color: %2; }\n")
             .arg(css(Pal::faint()), css(Pal::raised()));
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 24px; }\n");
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
