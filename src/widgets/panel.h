#pragma once

#include <QFrame>
#include <QMargins>

namespace orv {

// A white card with a line border and rounded corners; its content is clipped to the rounded shape (the
// corners are painted over in the colour behind the card, so a table or header fills right up to the
// border).
class Panel final : public QFrame
{
    Q_OBJECT
public:
    explicit Panel(QWidget *child = nullptr, const QMargins &padding = {}, QWidget *parent = nullptr);
    ~Panel() override;

    QWidget *child() const { return m_child; }
    // Replaces the content; the old one is deleted.
    void setChild(QWidget *child);
    // The colour around the card, used to round off the content's corners; the page colour by default.
    void setBackdrop(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Rim;

    QWidget *m_child = nullptr;
    Rim *m_rim = nullptr;
};

} // namespace orv
