#include "platform/file_size_text.h"

#include "l10n/tr.h"

#include <algorithm>

namespace orv {

namespace {

// Whole megabytes in groups of three digits with no-break spaces, as amounts are written.
QString sizeGroups(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

} // namespace

QString fileSizeText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * kKiB;
    bytes = std::max<qint64>(bytes, 0);
    if (bytes < kKiB)
        return orv::tr("files.size.b", {{QStringLiteral("n"), QString::number(bytes)}});
    // Whole kilobytes, half up, from the remainder (adding half a kilobyte to the largest size would
    // overflow); what rounds up to 1024 of them is a megabyte.
    if (const qint64 kib = bytes / kKiB + (bytes % kKiB >= kKiB / 2 ? 1 : 0); kib < kKiB)
        return orv::tr("files.size.kb", {{QStringLiteral("n"), QString::number(kib)}});
    // Tenths of a megabyte, half up, from the remainder alone so no product of the size can overflow.
    qint64 whole = bytes / kMiB;
    qint64 tenths = ((bytes % kMiB) * 10 + kMiB / 2) / kMiB;
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return orv::tr("files.size.mb", {{QStringLiteral("n"), sizeGroups(whole) + u',' + QString::number(tenths)}});
}

} // namespace orv
