#include "api/safe_file_name.h"

#include <QStringList>

namespace orv {

namespace {

bool isReservedDeviceName(const QString &base)
{
    // The part before the first dot decides on Windows ("nul.txt" is the device too).
    const QString stem = base.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CLOCK$"), QStringLiteral("CONIN$"),
                                      QStringLiteral("CONOUT$")};
    if (fixed.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT")))) {
        const QChar d = stem[3];
        return (d >= u'0' && d <= u'9') || d == QChar(0x00B9) || d == QChar(0x00B2) || d == QChar(0x00B3);
    }
    return false;
}

QString clean(const QString &name)
{
    // Only the last segment after any kind of separator counts.
    QString base = name;
    const qsizetype cut = std::max({base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'), base.lastIndexOf(u':')});
    if (cut >= 0)
        base = base.mid(cut + 1);
    QString out;
    out.reserve(base.size());
    for (QChar c : base) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c) || c.isNonCharacter()
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || c.isSurrogate())
            out.append(u'_');
        else
            out.append(c);
    }
    // Leading dots would hide the file or name a parent; trailing dots and blanks vanish on Windows.
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace()))
        out.chop(1);
    return out;
}

} // namespace

QString safeFileName(const QString &serverName, const QString &expectedExtension, const QString &fallbackBase)
{
    QString ext = expectedExtension;
    while (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString dotExt = ext.isEmpty() ? QString() : QStringLiteral(".") + ext.toLower();

    QString base = clean(serverName);
    if (!dotExt.isEmpty() && base.toLower().endsWith(dotExt))
        base.chop(dotExt.size());
    while (!base.isEmpty() && (base.back() == u'.' || base.back().isSpace()))
        base.chop(1);
    if (base.isEmpty())
        base = clean(fallbackBase);
    if (base.isEmpty())
        base = QStringLiteral("file");
    // A name holds at most 255 bytes on the usual file systems, counted in UTF-8 where letters of the
    // Uzbek and Russian alphabets take two bytes or three; room is kept for the extension and for the
    // " (10000)" a save may add to tell copies apart. The cut falls between characters.
    constexpr qsizetype kMaxBase = 120;
    constexpr qsizetype kMaxNameBytes = 255;
    constexpr qsizetype kNumberBytes = 8;
    const qsizetype baseBytes = kMaxNameBytes - kNumberBytes - dotExt.toUtf8().size();
    qsizetype keep = 0;
    qsizetype bytes = 0;
    while (keep < base.size() && keep < kMaxBase) {
        // clean() replaced every surrogate, so each unit here is a whole character.
        const char16_t u = base.at(keep).unicode();
        const qsizetype width = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + width > baseBytes)
            break;
        bytes += width;
        ++keep;
    }
    if (keep < base.size()) {
        base.truncate(keep);
        while (!base.isEmpty() && (base.back() == u'.' || base.back().isSpace()))
            base.chop(1);
        if (base.isEmpty())
            base = QStringLiteral("file");
    }
    // Checked on the name as it will stand: a cut can leave a device name that the whole one hid
    // ("NUL" and 150 blanks and "x" ends as "NUL").
    if (isReservedDeviceName(base))
        base.prepend(u'_');
    return base + dotExt;
}

} // namespace orv
