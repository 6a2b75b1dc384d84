#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class QWidget;

namespace orv {

// The server codes of the receivables and operations pack that have a text of their own
// ("f2g.err." + code), in the order of the text table.
const QStringList &packKnownCodes();

// The pack's own text of a code, or none when the code is not one of the pack's.
std::optional<QString> packErrorText(const QString &code);

// The text to show for anything a pack operation threw: errorDisplayText, which knows the pack's codes.
QString packError(const std::exception_ptr &error);
QString packError(const std::exception &error);

// The end of a failed one-shot action (a delete, a download, a reversal): a write queued for approval
// is reported as such; anything else is a danger toast of the default duration with packError's text.
void packFail(QWidget *context, const std::exception_ptr &error);

} // namespace orv
