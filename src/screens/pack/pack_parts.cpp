/*
 * Supplies small pieces for pack screens: a text input, date texts and the banner for a write
 * awaiting approval. The input wraps either a one-line editor or a multi-line one that grows by a
 * row, chosen once in the constructor; later calls tell them apart by testing m_line. Both kinds
 * report typing through the edited signal, while text set through setText stays silent.
 */
#include "screens/pack/pack_parts.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/approvals.h"
#include "api/models/capabilities.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace orv {

PackTextField::PackTextField(PackTextArgs args, QWidget *parent) : QWidget(parent), m_args(std::move(args))
{
    auto *column = lay::column(this);
    // An obscured field is one line even when more are asked for, since QPlainTextEdit has no
    // password echo mode.
    const bool single = m_args.lines <= 1 || m_args.obscure;
    if (single) {
        m_line = new QLineEdit;
        m_line->setObjectName(m_args.key);
        m_line->setPlaceholderText(m_args.hint);
        // QLineEdit keeps to this limit in setText as well; a negative limit counts as 0.
        if (m_args.maxLength)
            m_line->setMaxLength(std::max(0, *m_args.maxLength));
        if (m_args.obscure) {
            m_line->setEchoMode(QLineEdit::Password);
            m_line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
        }
        // textEdited, unlike textChanged, does not fire on setText.
        connect(m_line, &QLineEdit::textEdited, this, &PackTextField::edited);
        column->addWidget(m_line);
        return;
    }
    m_box = new QPlainTextEdit;
    m_box->setObjectName(m_args.key);
    m_box->setPlaceholderText(m_args.hint);
    m_box->setTabChangesFocus(true);
    m_box->setInputMethodHints(Qt::ImhMultiLine);
    m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_box, &QPlainTextEdit::textChanged, this, [this] {
        // The limit also holds for pasted text: cut what goes beyond it.
        if (m_args.maxLength) {
            const QString t = m_box->toPlainText();
            if (t.size() > *m_args.maxLength) {
                // setPlainText would emit textChanged and run this handler again. With a limit of
                // 5, pasting abcdefgh into an empty box leaves abcde, and edited goes out once,
                // with the cut text. The cursor is moved because setPlainText puts it back at the
                // start.
                const QSignalBlocker block(m_box);
                m_box->setPlainText(t.left(std::max(0, *m_args.maxLength)));
                m_box->moveCursor(QTextCursor::End);
            }
        }
        fitRows();
        Q_EMIT edited(m_box->toPlainText());
    });
    column->addWidget(m_box);
    fitRows();
}

QString PackTextField::text() const
{
    return m_line ? m_line->text() : m_box->toPlainText();
}

void PackTextField::setText(const QString &text)
{
    if (m_line) {
        m_line->setText(text);
        return;
    }
    // The blocker also silences the textChanged handler, so the cut and the row fit are done here
    // by hand.
    const QSignalBlocker block(m_box);
    m_box->setPlainText(m_args.maxLength ? text.left(std::max(0, *m_args.maxLength)) : text);
    fitRows();
}

int PackTextField::visibleRows() const
{
    return m_line ? 1 : m_rows;
}

void PackTextField::fitRows()
{
    if (!m_box)
        return;
    const int lines = std::max(1, m_box->document()->lineCount());
    // With lines at 3, one line of text gives 3 rows, four give 4, and ten still give 4, the rest
    // scrolling.
    m_rows = std::clamp(lines, m_args.lines, m_args.lines + 1);
    const QFontMetrics fm(m_box->font());
    // Frame and padding come from the style: measured once the box is laid out, estimated before.
    int chrome = int(m_box->document()->documentMargin() * 2) + m_box->frameWidth() * 2 + 24;
    if (m_box->isVisible() && m_box->viewport()->height() > 0)
        chrome = m_box->height() - m_box->viewport()->height() + int(m_box->document()->documentMargin() * 2);
    // Before layout, with a document margin of 4, a frame of 1 and a line spacing of 17, 3 rows
    // take 3 × 17 + 34 = 85 pixels.
    m_box->setFixedHeight(m_rows * fm.lineSpacing() + chrome);
}

void PackTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The box is visible by now, so the height estimated earlier can be measured.
    fitRows();
    // Focus is taken on the first show only; showing the field again does not pull it away from
    // another one.
    if (m_args.autofocus && !m_focused) {
        m_focused = true;
        if (m_line)
            m_line->setFocus(Qt::OtherFocusReason);
        else
            m_box->setFocus(Qt::OtherFocusReason);
    }
}

PackTextField *packText(PackTextArgs args)
{
    // Created without a parent: the caller must place it in a layout or own it.
    return new PackTextField(std::move(args));
}

QString packDate(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    return Fmt::date(*date);
}

QString packDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    return Fmt::date(*date);
}

QString approvalKindLabel(const PendingApproval &pending)
{
    return approvalKindWords(pending.kind, jr::s(jr::at(pending.approval, "kind_label")));
}

namespace {

Btn *pendingOpenButton(const Capabilities &caps, ShellController *shell)
{
    // With approvals switched off or no shell to open them in, the banner is built without a
    // button.
    if (!caps.enabled(QStringLiteral("approvals")) || !shell)
        return nullptr;
    // The button may outlive the shell; the guarded pointer then makes a press do nothing.
    QPointer<ShellController> target(shell);
    return Btn::ghost(orv::tr("f2g.pending.open"), {.dense = true,
                                                     .key = QStringLiteral("f2g-pending-open"),
                                                     .onPressed = [target] {
                                                         if (target)
                                                             target->open(QStringLiteral("approvals"));
                                                     }});
}

} // namespace

PendingApprovalBanner::PendingApprovalBanner(const PendingApproval &pending, const Capabilities &caps,
                                             ShellController *shell, QWidget *parent)
    : InfoBanner(orv::tr("f2g.pending.text",
                         {{"kind", approvalKindLabel(pending)}, {"id", QString::number(pending.id)}}),
                 Tone::Info, Glyph::Hourglass, pendingOpenButton(caps, shell), parent)
{
    setObjectName(QStringLiteral("f2g-pending-banner"));
}

} // namespace orv
