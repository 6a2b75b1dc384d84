#pragma once

#include "theme/text_style.h"
#include "widgets/text_runs.h"

#include <QWidget>

namespace orv {

// One line of plain text in a kit style: titles, labels, captions. It is painted, never interpreted as
// markup, and does what the design asks when it is too wide (ellipsis by default, with the whole text
// as the tooltip then).
class TextLine final : public QWidget
{
    Q_OBJECT
public:
    explicit TextLine(const QString &text = {}, const TextStyle &style = Tx::body(),
                      QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const TextStyle &textStyle() const { return m_style; }
    void setTextStyle(const TextStyle &style);
    // The colour used: the style's, else the palette's text colour.
    QColor color() const;
    void setAlignment(Qt::Alignment align);
    Qt::Alignment alignment() const { return m_align; }
    void setOverflow(Overflow overflow);
    Overflow overflow() const { return m_overflow; }
    // Whether the text is wider than the line now.
    bool isCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void changed();

    QString m_text;
    TextStyle m_style;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    Overflow m_overflow = Overflow::Elide;
};

} // namespace orv
