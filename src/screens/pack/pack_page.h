#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace orv {

class BackRow;
class PageHeader;
class StatusPill;

struct PackPageArgs
{
    QString title;
    QString subtitle{};
    // Right-aligned header actions; the page owns them.
    std::vector<QWidget *> actions{};
    // A status label beside the title.
    StatusPill *pill = nullptr;
    // A strip between the header and the body (banners, summaries), followed by a 12-pixel gap.
    QWidget *top = nullptr;
    // Takes the remaining width and height.
    QWidget *body = nullptr;
    // A back row may be shown: only when the page is not the first one of its section.
    bool back = true;
};

// The frame of every page of the receivables and operations pack: back row, header, optional top
// strip and the body, inside the kit's page body without scrolling (the body scrolls itself).
class PackPage final : public QWidget
{
    Q_OBJECT
public:
    explicit PackPage(PackPageArgs args, QWidget *parent = nullptr);

    PageHeader *header() const { return m_header; }
    QWidget *top() const { return m_top; }
    QWidget *body() const { return m_body; }
    // Whether the back row is shown (decided when the page is placed on its stack).
    bool showsBackRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeBackRow();

    bool m_back;
    QWidget *m_backBox = nullptr;
    BackRow *m_backRow = nullptr;
    PageHeader *m_header;
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_body;
};

} // namespace orv
