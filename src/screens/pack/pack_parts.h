#pragma once

#include "widgets/info_banner.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace orv {

class PendingApproval;
class ShellController;
struct Capabilities;

struct PackTextArgs
{
    bool autofocus = false;
    QString hint{};
    // The element key: becomes the objectName of the editor.
    QString key{};
    // 1: one row; more: at least `lines` and at most `lines` + 1 rows, growing with the text.
    int lines = 1;
    // In UTF-16 units; none for no limit. No counter is shown.
    std::optional<int> maxLength{};
    // A password: one row of bullets.
    bool obscure = false;
};

// The text field of the pack's forms: a one-row line edit, or a plain-text box of a few rows.
class PackTextField final : public QWidget
{
    Q_OBJECT
public:
    explicit PackTextField(PackTextArgs args = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool isMultiLine() const { return m_box != nullptr; }
    // The rows the box shows now (1 for a line edit).
    int visibleRows() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textBox() const { return m_box; }

Q_SIGNALS:
    // The user changed the text.
    void edited(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitRows();

    PackTextArgs m_args;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_box = nullptr;
    int m_rows = 1;
    bool m_focused = false;
};

PackTextField *packText(PackTextArgs args = {});

// "—" for no date, else the date as the program shows dates.
QString packDate(const std::optional<QDate> &date);
QString packDate(const std::optional<QDateTime> &date);

// The label of what waits for approval: the server's own label, else the pack's name of the kind, else
// the kind as sent.
QString approvalKindLabel(const PendingApproval &pending);

// The note a screen shows while a write of its own waits for a second person's approval; with the
// approvals feature on it carries a button that opens the approvals section.
class PendingApprovalBanner final : public InfoBanner
{
    Q_OBJECT
public:
    PendingApprovalBanner(const PendingApproval &pending, const Capabilities &caps, ShellController *shell,
                          QWidget *parent = nullptr);
};

} // namespace orv
