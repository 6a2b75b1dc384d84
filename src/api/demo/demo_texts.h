#pragma once

#include "api/api_error.h"
#include "api/json.h"
#include "money/money.h"

#include <QString>

#include <optional>

namespace orv {

// The demo answers as a server that honours the request's Accept-Language (the client's language):
// its refusals, labels and titles come in that language. The demo's own wording is Uzbek; in Russian
// and English a message is the demo text table's translation of it ("demo." keys, found by their
// Uzbek text), else the client's text of the error code, else none (the client then shows its generic
// text of the code), so no Uzbek sentence reaches a Russian or English screen.

// A refusal of the demo server, with message and field messages in the request's language.
ApiError demoError(QString code, QString message, int status = 0, Json details = Json(),
                   std::optional<FieldErrors> fields = std::nullopt,
                   std::optional<QString> requestId = std::nullopt);

// One of the demo's Uzbek texts in the request's language, as described above; `code` is the error
// code a message belongs to (empty for a field message, which is kept when it has no translation).
QString demoSays(const QString &uzbek, const QString &code = QString());

// A name the demo made up in its own words, in the request's language: the owner's "Rahimov A. (egasi)"
// keeps the name and says "(owner)"; any other name is the firm's data and stays as written.
QString demoNameShown(const QString &name);

// An amount as a coded text ("1 500 000 soʻm" on an Uzbek screen, "1 500 000 сум" on a Russian one): a
// parameter of a coded text the demo keeps in a record.
QString somCoded(const Money &amount);

} // namespace orv
