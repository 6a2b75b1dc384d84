#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orv {

// Time-based one-time passwords (HMAC-SHA-1 over the 30-second step count, dynamic truncation) as
// authenticator apps compute them, for the demo's two-factor enrolment.

// The code of the key at the Unix time, `digits` long with leading zeros.
QString demoTotp(const QByteArray &key, qint64 unixSeconds, int digits = 6, int stepSeconds = 30);
// Whether the code is the key's code of the step holding the time or of a neighbouring step (clocks
// of phones drift).
bool demoTotpAccepts(const QByteArray &key, qint64 unixSeconds, const QString &code);
// The bytes of an RFC 4648 base32 text (upper or lower case, padding optional); none when it holds
// another character.
std::optional<QByteArray> demoBase32Decode(const QString &text);

} // namespace orv
