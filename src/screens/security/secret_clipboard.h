#pragma once

#include <QString>

#include <chrono>

namespace orv {

// Puts a secret (an authenticator key, recovery codes) on the clipboard, marked so clipboard managers
// and the Windows clipboard history leave it out, and clears it after `keepFor` unless something else
// was copied meanwhile.
void copySecretToClipboard(const QString &text, std::chrono::milliseconds keepFor = std::chrono::seconds(60));

} // namespace orv
