/*
 * Computes time-based codes from a key, checks an entered code against them, and decodes base32
 * text into bytes. The check recomputes codes for nearby times; nothing is stored between calls.
 */
#include "api/demo/demo_totp.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace orv {

QString demoTotp(const QByteArray &key, qint64 unixSeconds, int digits, int stepSeconds)
{
    // Second 59 with a step of 30 gives counter 1; times before 1970 count as step 0.
    const quint64 counter = unixSeconds < 0 ? 0 : quint64(unixSeconds) / quint64(stepSeconds);
    QByteArray message(8, '\0');
    for (int i = 7, shift = 0; i >= 0; --i, shift += 8)
        message[i] = char((counter >> shift) & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
    // The offset is at most 15, so the four bytes read end at index 18 at the latest, within
    // SHA-1's 20.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 binary = (quint32(quint8(mac.at(offset)) & 0x7f) << 24) |
                           (quint32(quint8(mac.at(offset + 1))) << 16) |
                           (quint32(quint8(mac.at(offset + 2))) << 8) | quint32(quint8(mac.at(offset + 3)));
    // The power of ten fits 32 bits up to 9 digits.
    quint32 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    return QStringLiteral("%1").arg(binary % modulus, digits, 10, QLatin1Char('0'));
}

bool demoTotpAccepts(const QByteArray &key, qint64 unixSeconds, const QString &code)
{
    if (code.size() != 6 || key.isEmpty())
        return false;
    // At second 59 this tries steps 1, 0 and 2.
    for (const qint64 drift : {qint64(0), qint64(-30), qint64(30)})
        if (demoTotp(key, unixSeconds + drift) == code)
            return true;
    return false;
}

std::optional<QByteArray> demoBase32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c == u'=')
            break;
        const char16_t u = c.toUpper().unicode();
        int value = -1;
        if (u >= u'A' && u <= u'Z')
            value = u - u'A';
        else if (u >= u'2' && u <= u'7')
            value = 26 + (u - u'2');
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    // Leftover bits short of a byte are dropped: "MY" holds 10 bits and gives one byte, 0x66.
    return out;
}

} // namespace orv
