#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace orv {

// The body of a section page: the content at the top centre, at most 1840 pixels wide, with padding
// that grows on wide windows; either the whole body scrolls, or the content gets the remaining height.
class PageBody final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1840;
    static constexpr int kWideWindow = 1700;

    PageBody(QWidget *child, bool scroll, QWidget *parent = nullptr);
    ~PageBody() override;

    // The padding around the content for a window of the given width.
    static QMargins paddingFor(int windowWidth);

    QWidget *child() const { return m_child; }
    bool scrolls() const { return m_scroll != nullptr; }
    QMargins padding() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();

    QWidget *m_child;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_frame;
    QBoxLayout *m_frameLayout;
    QPointer<QWidget> m_window;
};

} // namespace orv
