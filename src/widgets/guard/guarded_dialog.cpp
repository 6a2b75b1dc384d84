/*
 * Guards a form dialog against losing typed input. Edits set the dirty mark through watchEdits(),
 * reject() reads it and either closes or starts the question in askAndClose(), and closeSaved()
 * clears it first so nothing is asked. Separately, keepInput() stores the callbacks that
 * keptInput() and restoreKept() use to move the fields' content to and from the store.
 */
#include "widgets/guard/guarded_dialog.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace orv {

// The store is copied into m_store before the argument is moved into m_dirt. Members initialise in
// declaration order, so m_store has to stay declared first.
GuardedDialog::GuardedDialog(QWidget *context, const QString &title, DirtyMarks store, const QString &dialogName)
    : OrvDialog(context, title)
    , m_store(store)
    , m_dirt(std::move(store), dialogName)
{}

GuardedDialog::~GuardedDialog() = default;

void GuardedDialog::reject()
{
    if (!m_dirt.isDirty()) {
        OrvDialog::reject();
        return;
    }
    // A further Escape while the question is open is dropped, so questions do not stack.
    if (m_asking)
        return;
    spawn(askAndClose(), "guarded close");
}

QCoro::Task<> GuardedDialog::askAndClose()
{
    m_asking = true;
    // The dialog can be destroyed while the question waits; the guarded pointer is checked before
    // any member is touched again.
    QPointer<GuardedDialog> self(this);
    const bool close = co_await m_dirt.confirmClose(this);
    if (!self)
        co_return;
    m_asking = false;
    // done() may have closed the dialog in the meantime, in which case the answer no longer
    // matters.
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
    // Unlike textEdited above, textChanged also fires when code sets the text, so first values
    // must be in place before this call.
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

void GuardedDialog::keepInput(const QString &name, std::function<std::optional<Json>()> take,
                              std::function<void(const Json &)> give)
{
    m_keptName = name;
    m_take = std::move(take);
    m_give = std::move(give);
    // A repeated call replaces the name and callbacks but adds no second banner; its buttons read
    // the members when pressed.
    if (!m_store.peek(keptKey(name)) || m_keptBanner)
        return;
    auto *actions = new QWidget;
    auto *row = lay::row(actions, Space::kXs);
    row->addWidget(Btn::ghost(orv::tr("set.cat.restore"),
                              {.dense = true, .key = QStringLiteral("kept-restore"), .onPressed = [this] { restoreKept(); }}));
    row->addWidget(Btn::ghost(orv::tr("f2g.att.delete"), {.dense = true, .key = QStringLiteral("kept-delete"),
                                                         .onPressed = [this] {
                                                             m_store.remove(keptKey(m_keptName));
                                                             dropKeptBanner();
                                                         }}));
    auto *banner = new InfoBanner(orv::tr("kept.banner"), Tone::Info, Glyph::History, actions);
    banner->setObjectName(QStringLiteral("kept-banner"));
    m_keptBanner = banner;
    content()->insertWidget(0, banner);
}

void GuardedDialog::restoreKept()
{
    const std::optional<Json> kept = m_store.peek(keptKey(m_keptName));
    dropKeptBanner();
    // With no callback to take the input, the stored copy stays where it is.
    if (!kept || !m_give)
        return;
    m_give(*kept);
    // It is the user's input again: leaving asks, and it is kept again if the window closes the form.
    m_dirt.mark();
    m_store.remove(keptKey(m_keptName));
}

void GuardedDialog::dropKeptBanner()
{
    if (!m_keptBanner)
        return;
    // The call can come from a button inside the banner, so deletion waits for the event loop. The
    // pointer is reset by hand because it would otherwise stay set until then.
    m_keptBanner->hide();
    m_keptBanner->deleteLater();
    m_keptBanner = nullptr;
}

std::optional<KeptForm::Input> GuardedDialog::keptInput() const
{
    // The take callback runs only for a named, visible form with edits.
    if (m_keptName.isEmpty() || !m_take || !m_dirt.isDirty() || !isVisible())
        return std::nullopt;
    std::optional<Json> map = m_take();
    if (!map)
        return std::nullopt;
    return Input{keptKey(m_keptName), std::move(*map)};
}

QCoro::Task<int> showGuardedDialog(GuardedDialog *dialog)
{
    QPointer<GuardedDialog> guarded(dialog);
    dialog->dirt().hold();
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // This also covers closing through done(), which bypasses reject().
    if (guarded)
        guarded->dirt().clear();
    co_return result;
}

} // namespace orv
