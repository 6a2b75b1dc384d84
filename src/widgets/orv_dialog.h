#pragma once

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace orv {

class Btn;

// The frame of the kit's dialogs: the title in the dialog-title style, a content column and a row of
// actions at the bottom right.
//
// A dialog belongs to the coroutine that awaits it, not to a parent widget, so nothing can delete it
// under the waiter: it is modal over the whole application, stands over the window of `context` (as
// its transient window) and closes without a value (reject) when `context` goes away. Open it with
// open() and await qCoro(dialog, &QDialog::finished); never exec().
class OrvDialog : public QDialog
{
    Q_OBJECT
public:
    OrvDialog(QWidget *context, const QString &title);
    ~OrvDialog() override;

    QWidget *host() const { return m_host; }
    // The widget the dialog was opened from (a page, a section's screen), null once it went away (the
    // dialog closes with it): what comes after the dialog (the page that follows a write waiting for the
    // owner's phone) goes on its page stack, which its window (host) is not part of.
    QWidget *opener() const { return m_opener; }

protected:
    QVBoxLayout *content() const { return m_content; }
    // Adds an action at the end of the actions row.
    void addAction(Btn *button);

    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_opener;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
};

} // namespace orv
