#pragma once

#include "theme/text_style.h"

#include <QWidget>

namespace orv {

// A wrapped text of at most `maxLines` lines, as wide as its place: a text that needs more ends its
// last shown line with "…", and the whole text stays in the tooltip. Shown as plain text.
class ClampedText final : public QWidget
{
public:
    ClampedText(const QString &text, const TextStyle &style, int maxLines, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // The lines as drawn at the present width, joined by "\n".
    QString shownText() const;
    // Whether the text needs more lines than it may show at the present width.
    bool isCut() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout
    {
        QStringList lines;
        bool cut = false;
    };
    Layout layoutFor(int width, int maxLines) const;
    // The lines the widget has room for at its present height, at most the lines it may show: a row
    // lower than two lines shows one, cut with "…".
    int linesRoom() const;

    QString m_text;
    QColor m_color;
    int m_maxLines;
    Layout m_layout;
    // The lines the present width asks for, all shown or not.
    qsizetype m_wantedLines = 0;
};

} // namespace orv
