#pragma once

#include <QWidget>

#include <vector>

namespace orv {

class PlainLabel;
class TextLine;

// The head of a page: the title (page-title style, one line, whole) with an optional badge right after it
// and an optional subtitle under it, wrapping when short of room; the actions at the right, wrapping onto
// further lines when short of room.
class PageHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit PageHeader(const QString &title, const QString &subtitle = {},
                        std::vector<QWidget *> actions = {}, QWidget *badge = nullptr,
                        QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // Changes a subtitle the header was built with (a header built without one keeps none).
    void setSubtitle(const QString &subtitle);
    const std::vector<QWidget *> &actions() const { return m_actions; }

private:
    TextLine *m_title;
    PlainLabel *m_subtitle = nullptr;
    std::vector<QWidget *> m_actions;
};

} // namespace orv
