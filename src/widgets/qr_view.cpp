#include "widgets/qr_view.h"

#include "l10n/tr.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace orv {

namespace {

QAccessibleInterface *qrViewAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("orv::QrView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

QrView::QrView(std::shared_ptr<const QrCode> code, int size, QWidget *parent)
    : QWidget(parent)
    , m_code(std::move(code))
{
    // Qt 6.4 has no per-widget role: a factory makes screen readers announce the view as an image.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(qrViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedSize(size, size);
    setAccessibleName(orv::tr("f2g.qr.label"));
}

void QrView::setCode(std::shared_ptr<const QrCode> code)
{
    if (code == m_code)
        return;
    m_code = std::move(code);
    update();
}

void QrView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal w = width();
    p.fillRect(QRectF(0, 0, w, height()), Qt::white);
    if (!m_code)
        return;
    const int s = m_code->size();
    const qreal u = w / (s + 8);
    // Squares overlap by a fifth of a pixel, unsmoothed, so that no hairline shows between neighbours.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor dark = QColor::fromRgba(kDark);
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
            if (m_code->dark(i, j))
                p.fillRect(QRectF((j + 4) * u, (i + 4) * u, u + 0.2, u + 0.2), dark);
}

} // namespace orv
