#include "widgets/guard/guarded_dialog.h"

#include "platform/spawn.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <utility>

namespace orv {

GuardedDialog::GuardedDialog(QWidget *context, const QString &title, DirtyMarks store, const QString &dialogName)
    : OrvDialog(context, title)
    , m_dirt(std::move(store), dialogName)
{}

GuardedDialog::~GuardedDialog() = default;

void GuardedDialog::reject()
{
    if (!m_dirt.isDirty()) {
        OrvDialog::reject();
        return;
    }
    if (m_asking)
        return;
    spawn(askAndClose(), "guarded close");
}

QCoro::Task<> GuardedDialog::askAndClose()
{
    m_asking = true;
    QPointer<GuardedDialog> self(this);
    const bool close = co_await m_dirt.confirmClose(this);
    if (!self)
        co_return;
    m_asking = false;
    if (close && isVisible()) {
        m_dirt.clear();
        OrvDialog::reject();
    }
}

void GuardedDialog::closeSaved(int result)
{
    m_dirt.clear();
    done(result);
}

void GuardedDialog::watchEdits(QWidget *root)
{
    const auto mark = m_dirt.marker();
    for (auto *e : root->findChildren<QLineEdit *>()) {
        // Line edits inside spin and date boxes report through their box.
        if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()) && !qobject_cast<QComboBox *>(e->parentWidget()))
            connect(e, &QLineEdit::textEdited, this, mark);
    }
    for (auto *e : root->findChildren<QPlainTextEdit *>())
        connect(e, &QPlainTextEdit::textChanged, this, mark);
    for (auto *e : root->findChildren<QTextEdit *>())
        connect(e, &QTextEdit::textChanged, this, mark);
    for (auto *c : root->findChildren<QComboBox *>())
        connect(c, &QComboBox::activated, this, mark);
    for (auto *b : root->findChildren<QAbstractButton *>()) {
        if (b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, mark);
    }
    for (auto *d : root->findChildren<QDateTimeEdit *>())
        connect(d, &QDateTimeEdit::dateTimeChanged, this, mark);
}

QCoro::Task<int> showGuardedDialog(GuardedDialog *dialog)
{
    QPointer<GuardedDialog> guarded(dialog);
    dialog->dirt().hold();
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guarded)
        guarded->dirt().clear();
    co_return result;
}

} // namespace orv
