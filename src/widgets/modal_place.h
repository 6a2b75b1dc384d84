#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace orv {

// Carries a modal page's result to the frame that shows it; owned by that frame, so it outlives the
// wait whatever happens to the place.
class ModalResult final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(QVariant result);
};

// The window's one place for modal surfaces, whatever screen the session's stage shows: the shell, a
// section's own page stack, or a stage screen such as the lock screen (which replaces the shell). It
// is a layer over the whole root view that holds modal pages (each covers the window above every
// screen, the newest on top) and the anchor that modal dialogs of callers without a screen of their
// own stand over (a face check demanded by a request or by an unlock).
//
// The root view makes one at start; it lives as long as the window. While it holds no page it is
// hidden and takes no input.
class ModalPlace final : public QWidget
{
    Q_OBJECT
public:
    explicit ModalPlace(QWidget *root);
    ~ModalPlace() override;

    // The place of the newest root view still alive, or null (the application is starting or closing).
    static ModalPlace *current();
    // The place of the window that holds `context`, else current().
    static ModalPlace *of(const QWidget *context);

    // The widget a dialog opened from here stands over: the root view, which outlives every screen.
    QWidget *anchor() const { return parentWidget(); }

    // Shows `page` over the window (the place owns it) and waits until it closes: its result, or an
    // invalid value when it closed without one or the place went away.
    QCoro::Task<QVariant> runPage(QWidget *page);
    // Shows `page` without waiting for it.
    void showPage(QWidget *page, ModalResult *result = nullptr);
    // Closes `page` (or the page that holds it) with `result`; false when it is not shown here.
    bool closePage(QWidget *inPage, const QVariant &result = {});
    // Closes every page, each with no result.
    void closeAll();
    // Closes the page of the place that holds `inPage`.
    static bool finishPage(QWidget *inPage, const QVariant &result = {});

    QWidget *topPage() const;
    int pageCount() const { return int(m_pages.size()); }

Q_SIGNALS:
    void pagesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> page;
        QPointer<ModalResult> result;
    };
    void relayout();
    void forget(QObject *page);

    std::vector<Entry> m_pages;
};

// A strip at the bottom of the page area that a piece standing over the window (a meeting's card)
// asks for: the page gives up that strip, and the piece stands in it, across the page column's whole
// width, over none of the page's controls. The screen that shows the pages holds one at the bottom of
// its column; it is as tall as asked, and gives the room back when asked for none.
class RoomBelow final : public QWidget
{
    Q_OBJECT
public:
    explicit RoomBelow(QWidget *parent = nullptr);

    // Asks the window of `over` for `height` pixels at the bottom of its pages (0 gives them back).
    static void ask(QWidget *over, int height);
    // Whether the window of `over` has a shown strip to give.
    static bool givenIn(const QWidget *over);
    // The shown strip of the window of `over` in `over`'s pixels: its left edge and width are the page
    // column's, its bottom the column's foot whatever height it has now. Null when none is given.
    static QRect rectIn(const QWidget *over);
    // The shown strip of the window of `over`, or none.
    static RoomBelow *shownIn(const QWidget *over);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_window;
};

} // namespace orv
