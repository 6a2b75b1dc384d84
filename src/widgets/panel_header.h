#pragma once

#include <QMargins>
#include <QWidget>

namespace orv {

class IconBadge;
class TextLine;

// The head of a panel over a thin bottom line: an optional badge, the title (bold, one line) with an
// optional subtitle under it, and an optional trailing view (buttons or a filter).
class PanelHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit PanelHeader(const QString &title, const QString &subtitle = {}, QWidget *trailing = nullptr,
                         IconBadge *badge = nullptr, QWidget *parent = nullptr);

    // 20 left, 14 top, 16 right, 14 bottom: the same at every user.
    static QMargins defaultPadding() { return {20, 14, 16, 14}; }

    QString title() const;
    QString subtitle() const;
    QWidget *trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *m_title;
    TextLine *m_subtitle = nullptr;
    QWidget *m_trailing;
};

} // namespace orv
