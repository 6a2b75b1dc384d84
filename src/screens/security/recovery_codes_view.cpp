/*
 * Shows the recovery codes with buttons to copy or save them, and lets the user finish only once
 * the "saved" tick is set. Copying and saving share the text built by recoveryCodesText(). Saving
 * runs as a coroutine through a replaceable CodesSaver, by default a file dialog, which yields the
 * chosen path, nothing on cancel, or an exception that becomes an error toast. Changes of the tick
 * go through setSaved(), which keeps the check box, the done button and the owner's callback in
 * step.
 */
#include "screens/security/recovery_codes_view.h"

#include "l10n/tr.h"
#include "platform/file_pick_widget.h"
#include "platform/secret_file.h"
#include "platform/spawn.h"
#include "screens/security/secret_clipboard.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace orv {

namespace {

// The bytes are taken by value so that they live in the coroutine while the dialog is open. The
// context is used only before the first suspension, to find the parent window.
QCoro::Task<std::optional<QString>> saveCodesWithDialog(QWidget *context, QByteArray bytes)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const auto dialog = std::make_unique<QFileDialog>(context ? context->window() : nullptr,
                                                      orv::tr("f2g.totp.saveCodes"),
                                                      QDir(folder).filePath(recoveryCodesFileName()),
                                                      QStringLiteral("*.txt"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    applyFileDialogTexts(*dialog);
    // Set after applyFileDialogTexts(), so these two labels are the ones that remain.
    dialog->setLabelText(QFileDialog::Accept, orv::tr("f2g.totp.saveCodes"));
    dialog->setLabelText(QFileDialog::Reject, orv::tr("btn.cancel"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // open() returns at once; the coroutine waits for finished while the event loop keeps running.
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    // Cancelling is not an error: the empty result makes save() end without a toast.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    const QString path = chosen.first();
    // The codes open the account: owner-only, and a link at the chosen name is replaced, never
    // written through.
    writeSecretFile(path, bytes);
    co_return path;
}

} // namespace

CodesSaver defaultCodesSaver()
{
    return saveCodesWithDialog;
}

QString recoveryCodesFileName()
{
    return orv::tr("lang.file.recoveryCodes");
}

QString recoveryCodesText(const QStringList &codes)
{
    // The header, a blank line, then one code per line with a closing newline: codes A and B give
    // the header followed by "\n\nA\nB\n".
    return orv::tr("f2g.totp.fileHeader") + QStringLiteral("\n\n") + codes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

RecoveryCodesView::RecoveryCodesView(QStringList codes, bool saved, std::function<void(bool)> onSavedChanged,
                                     std::function<void()> onDone, CodesSaver saver, QWidget *parent)
    : QWidget(parent)
    , m_codes(std::move(codes))
    , m_saved(saved)
    , m_onSavedChanged(std::move(onSavedChanged))
    , m_onDone(std::move(onDone))
    , m_saver(saver ? std::move(saver) : defaultCodesSaver())
{
    setObjectName(QStringLiteral("recovery-codes"));
    auto *col = lay::column(this, 14);
    col->addWidget(new InfoBanner(orv::tr("f2g.totp.codesWarning"), Tone::Warning, Glyph::WarningTriangle, nullptr, this));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("recovery-codes-box"));
    box->setStyleSheet(QStringLiteral("#recovery-codes-box { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(Pal::raised().name(), Pal::line().name()));
    auto *flow = new FlowLayout(box, 18, 8);
    flow->setContentsMargins(16, 14, 16, 14);
    for (const QString &code : std::as_const(m_codes)) {
        auto *label = new PlainLabel(code, Tx::tnum(Tx::bodyStrong()), box);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Equal widths keep the codes in columns when the flow layout wraps them.
        label->setFixedWidth(130);
        flow->addWidget(label);
    }
    col->addWidget(box);

    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kM);
    row->addWidget(Btn::secondary(orv::tr("f2g.totp.copyCodes"),
                                  {.key = QStringLiteral("codes-copy"), .onPressed = [this] { copy(); }}));
    row->addWidget(Btn::secondary(orv::tr("f2g.totp.saveCodes"),
                                  {.icon = Glyph::Download, .key = QStringLiteral("codes-save"),
                                   .onPressed = [this] { spawn(save(), "save recovery codes"); }}));
    row->addStretch(1);
    col->addLayout(row);

    auto *tick = new QCheckBox(orv::tr("f2g.totp.savedCheck"), this);
    tick->setObjectName(QStringLiteral("codes-saved"));
    // Set before the signal is connected: a toggle here would otherwise run setSaved() while
    // m_done does not exist yet.
    tick->setChecked(m_saved);
    connect(tick, &QCheckBox::toggled, this, [this](bool on) { setSaved(on); });
    col->addWidget(tick);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_done = Btn::primary(orv::tr("f2g.totp.done"), {.key = QStringLiteral("codes-done")});
    actions->addWidget(m_done);
    col->addLayout(actions);
    // Gives the done button its first handler. The value equals m_saved, so the owner's callback
    // is not called for the initial state.
    setSaved(m_saved);
}

void RecoveryCodesView::setSaved(bool saved)
{
    // Compared and stored before the tick is touched, because setChecked() emits toggled and
    // re-enters this method. On setSaved(true) from false, the inner call already finds m_saved
    // true and stays silent, so the owner hears of the change once, from the outer call.
    const bool changed = saved != m_saved;
    m_saved = saved;
    if (auto *tick = findChild<QCheckBox *>(QStringLiteral("codes-saved")); tick && tick->isChecked() != saved)
        tick->setChecked(saved);
    // While the tick is off the button holds an empty handler, so pressing it does not reach
    // m_onDone.
    m_done->setOnPressed(saved ? std::function<void()>([this] {
        if (m_onDone)
            m_onDone();
    })
                               : std::function<void()>());
    if (changed && m_onSavedChanged)
        m_onSavedChanged(saved);
}

void RecoveryCodesView::copy()
{
    copySecretToClipboard(recoveryCodesText(m_codes));
    Toast::show(this, orv::tr("toast.copied"));
}

QCoro::Task<> RecoveryCodesView::save()
{
    // The view may be destroyed while the saver waits for the user; the guarded pointer is tested
    // before each toast.
    QPointer<RecoveryCodesView> self(this);
    const QByteArray bytes = recoveryCodesText(m_codes).toUtf8();
    // A copy in the coroutine, since m_saver goes away with the view while the saver's task may
    // still be running and using what the function object holds.
    CodesSaver saver = m_saver;
    try {
        QCoro::Task<std::optional<QString>> task = saver(this, bytes);
        const std::optional<QString> path = co_await std::move(task);
        if (self && path)
            Toast::show(self, orv::tr("export.done", {{QStringLiteral("path"), *path}}));
    } catch (const std::exception &e) {
        if (self)
            Toast::error(self, e);
    }
}

} // namespace orv
