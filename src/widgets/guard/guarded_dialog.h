#pragma once

#include "widgets/guard/dialog_dirt.h"
#include "widgets/guard/kept_form.h"
#include "widgets/orv_dialog.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace orv {

// The base of form dialogs that create money records: typed input is never lost to a stray Escape, the
// window's close button or Cancel. Every such close request goes through reject(), which asks "close
// without saving?" while the dialog is dirty and closes at once while it is clean. The save path closes
// with closeSaved(), unasked. Closing from outside (a lock, the context going away) uses done(), which
// is never guarded.
//
// Usage: build the fields, call watchEdits(this) (or connect dirt().marker() to the change signals),
// give Cancel closeGuarded(), and run the dialog with showGuardedDialog().
class GuardedDialog : public OrvDialog, public KeptForm
{
    Q_OBJECT
public:
    // `store` is the session's draft store (the dialog counts as busy from open to close); `dialogName`
    // names the form ("expense.create", "advance.give", "payroll.batch", "transfer").
    GuardedDialog(QWidget *context, const QString &title, DirtyMarks store, const QString &dialogName);
    ~GuardedDialog() override;

    DialogDirt &dirt() { return m_dirt; }
    const DialogDirt &dirt() const { return m_dirt; }
    // A close question is open.
    bool isAsking() const { return m_asking; }

    // Escape, the window's close button and closeGuarded: asks first while dirty.
    void reject() override;
    // What Cancel buttons call.
    void closeGuarded() { reject(); }
    // After a successful save (or a command sent for approval): clears the mark and closes unasked.
    void closeSaved(int result = QDialog::Accepted);

    // Marks the dialog dirty on the user's edits in every field under `root` (line and text edits,
    // drop-downs, check boxes, spin and date boxes); call it after the fields got their first values.
    void watchEdits(QWidget *root);

    // The form's input is kept when the window closes the dialog from outside while it holds changes:
    // `take` gives it (none while nothing may be kept: a send on its way, an unclear end), `give` puts it
    // back as the user's own edits. Input kept of a form of this name is offered at once, in a banner
    // above the fields ("Restore" or delete). Call it once the fields are built.
    void keepInput(const QString &name, std::function<std::optional<Json>()> take,
                   std::function<void(const Json &)> give);
    std::optional<Input> keptInput() const override;
    // The draft store key the input of a form of this name is kept under.
    static QString keptKey(const QString &name) { return QStringLiteral("kept.") + name; }
    // The banner that offers kept input, while it is shown.
    QWidget *keptBanner() const { return m_keptBanner; }
    // The banner's "Restore".
    void restoreKept();

private:
    QCoro::Task<> askAndClose();

    void dropKeptBanner();

    DirtyMarks m_store;
    DialogDirt m_dirt;
    bool m_asking = false;
    QString m_keptName;
    std::function<std::optional<Json>()> m_take;
    std::function<void(const Json &)> m_give;
    QPointer<QWidget> m_keptBanner;
};

// Shows a guarded dialog and waits until it closed, whatever the way: the session counts as busy from
// now on, and the mark is cleared once it closed. The caller owns the dialog and reads its fields after.
QCoro::Task<int> showGuardedDialog(GuardedDialog *dialog);

} // namespace orv
