#pragma once

#include "money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

class QTimeZone;

namespace orv {

// The one place where amounts, numbers and dates become text and typed dates become dates again.
// Language-dependent members read the active language at every call; nothing is cached.
class Fmt
{
public:
    Fmt() = delete;

    static constexpr char16_t kNbsp = 0x00A0;
    static constexpr char16_t kMinus = 0x2212;
    static constexpr char16_t kEnDash = 0x2013;

    // Amounts.
    static QString group(const BigInt &n);
    static QString amount(const Money &m, bool isSigned = false);
    static QString som(const Money &m, bool isSigned = false);
    static QString currency();
    static QString compact(const Money &m);

    // Dates and numbers.
    static QString iso(const QDate &d);
    static QString iso(const QDateTime &d) { return iso(d.date()); }
    static QString isoMonth(qint64 year, int month);
    static QString date(const QDate &d);
    static QString date(const QDateTime &d) { return date(d.date()); }
    static QString dateTime(const QDateTime &d);
    static QString time(const QDateTime &d);
    // The time of day when the moment falls on `day` (a day of the firm's), else its date and time: a
    // time of another day never reads as one of this day.
    static QString timeOn(const QDateTime &d, const QDate &day);
    static QString dateLong(const QDate &d);
    static QString dayMonth(const QDate &d);
    static QString weekdayLong(const QDate &d);
    static QString monthYear(int year, int month);
    static QString dayRange(const QDate &from, const std::optional<QDate> &to);
    static QDateTime dayOnly(const QDateTime &d);
    static QString cap(const QString &s);
    static QString daysWord(qint64 n);

    static QStringList months();
    static QStringList monthsNom();
    static QStringList weekdays();
    static QStringList weekdaysShort();

    // null, blank or unreadable → nullopt; d.m.yyyy → midnight on the firm's clock (rolling over like
    // the calendar); otherwise ISO 8601: with a zone, the instant on the firm's clock; without one, the
    // firm's wall clock as written (money/firm_clock.h). The machine's zone changes no reading.
    // parseDate of UTF-8 text, with a fast path for the common ISO forms of the wire.
    static std::optional<QDateTime> parseDateUtf8(std::string_view text);
    static std::optional<QDateTime> parseDate(QStringView text);
    // The machine's zone (TZ, else the system setting), resolved once per thread and setting of TZ;
    // invalid when Qt cannot read it.
    static const QTimeZone &localZone();
};

} // namespace orv
