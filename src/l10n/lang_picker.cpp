#include "l10n/lang_picker.h"

#include "l10n/l10n.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

namespace orv {

namespace {

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};
// The room the arrow takes at the right of the text, and the arrow's own width.
constexpr int kArrowRoom = 18;
constexpr qreal kArrowWidth = 8;

// A line-drawn globe in the button's text colour; no icon theme is needed.
QIcon globeIcon(const QColor &color)
{
    constexpr int kSize = 32;
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.0));
    const QRectF r(3, 3, kSize - 6, kSize - 6);
    p.drawEllipse(r);
    p.drawEllipse(QRectF(r.center().x() - r.width() / 4, r.top(), r.width() / 2, r.height()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    return QIcon(pm);
}

} // namespace

LangPicker::LangPicker(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("lang-picker"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(globeIcon(palette().color(QPalette::ButtonText)));
    setCursor(Qt::PointingHandCursor);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lang-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; }"));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (AppLang lang : kLangs) {
        // Each language is named in its own language, whatever language is active.
        QAction *action = menu->addAction(label(lang));
        action->setObjectName(QStringLiteral("lang-") + code(lang));
        action->setData(code(lang));
        // The check mark slot is kept for every entry and filled for the active language.
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [lang] { L10n::setLang(lang); });
    }
    setMenu(menu);

    // The tree is rebuilt on a change of language; following the notifier as well keeps a picker that
    // outlives such a rebuild true to the active language.
    connect(&L10n::notifier(), &L10n::changed, this, &LangPicker::showActive);
    showActive();
}

QSize LangPicker::sizeHint() const
{
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    const QSize content = style()->sizeFromContents(QStyle::CT_ToolButton, &opt, QToolButton::sizeHint(), this);
    return {std::max(content.width(), QToolButton::sizeHint().width()) + kArrowRoom, QToolButton::sizeHint().height()};
}

QRectF LangPicker::arrowRect() const
{
    const qreal h = kArrowWidth / 2;
    return {width() - kArrowRoom + (kArrowRoom - kArrowWidth) / 2.0 - 4, (height() - h) / 2.0, kArrowWidth, h};
}

void LangPicker::paintEvent(QPaintEvent *)
{
    // The style's own menu indicator sits in the bottom corner; ours is a chevron centred on the line
    // of the text, drawn in the text's colour.
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    if (opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On) || !autoRaise())
        p.drawPrimitive(QStyle::PE_PanelButtonTool, opt);
    QStyleOptionToolButton label = opt;
    label.rect = opt.rect.adjusted(0, 0, -kArrowRoom, 0);
    p.drawControl(QStyle::CE_ToolButtonLabel, label);
    const QRectF a = arrowRect();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::ButtonText), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{a.topLeft(), QPointF(a.center().x(), a.bottom()), a.topRight()});
}

void LangPicker::showActive()
{
    const AppLang active = L10n::lang();
    setText(label(active));
    setToolTip(orv::tr("set.lang"));
    const QList<QAction *> actions = menu()->actions();
    for (QAction *action : actions)
        action->setChecked(action->data().toString() == code(active));
}

} // namespace orv
