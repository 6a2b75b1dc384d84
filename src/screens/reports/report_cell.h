#pragma once

#include "theme/text_style.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

namespace orv {

// One line of text in a fixed style that may react to a click: the cells of the reports' tables and
// the lines of their panels. It sizes and paints with its style's own font, whatever font a parent or
// a style sheet hands down, so the width a table gives it is the width its text needs.
class ReportCell final : public QWidget
{
    Q_OBJECT
public:
    ReportCell(QString text, TextStyle style, Qt::Alignment align, std::function<void()> onTap = {},
               QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    QColor color() const;
    void setItalic(bool italic);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    TextStyle m_style;
    QFont m_font;
    Qt::Alignment m_align;
    std::function<void()> m_onTap;
};

} // namespace orv
