#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

class Btn;

// Asks where to save the recovery codes and writes them there: the path written, none when the user
// cancelled; throws on a failed write. The program's asks with a save dialog (which asks before it
// replaces a file) and writes the whole file or nothing.
using CodesSaver = std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QByteArray bytes)>;
CodesSaver defaultCodesSaver();
// The suggested file name of the recovery codes.
QString recoveryCodesFileName();
// The header text, a blank line, one code a line and a final line break.
QString recoveryCodesText(const QStringList &codes);

// Shows a set of recovery codes with copy, save to a file and a "saved" tick; Done is enabled only while
// the tick is on.
class RecoveryCodesView final : public QWidget
{
    Q_OBJECT
public:
    RecoveryCodesView(QStringList codes, bool saved, std::function<void(bool)> onSavedChanged,
                      std::function<void()> onDone, CodesSaver saver, QWidget *parent = nullptr);

    const QStringList &codes() const { return m_codes; }
    bool isSaved() const { return m_saved; }
    void setSaved(bool saved);
    QCoro::Task<> save();
    void copy();

private:
    QStringList m_codes;
    bool m_saved;
    std::function<void(bool)> m_onSavedChanged;
    std::function<void()> m_onDone;
    CodesSaver m_saver;
    Btn *m_done;
};

} // namespace orv
