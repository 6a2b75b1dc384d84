#pragma once

// The text lookup every screen and record uses. Include this, not "l10n/l10n.h", unless the file
// reads or sets the active language: it keeps QObject and the language engine out of the includer.
#include <QList>
#include <QString>
#include <QVariant>

#include <string_view>
#include <utility>

namespace orv {

// Parameters of a lookup, applied in this order. A null QVariant inserts nothing.
using TrParams = QList<std::pair<QString, QVariant>>;

// The project's text call: the active language's text of the key, then the Uzbek text, then the key.
// Never use a bare tr( inside a QObject class: that is QObject::tr.
QString tr(std::string_view key);
QString tr(std::string_view key, const TrParams &params);

} // namespace orv
