// The pure helpers that take text or values from outside (the server, a file, the user's typing)
// meet thousands of generated inputs: nothing may crash, and the rules that callers rely on hold for
// every input — a saved file name is never a path, an amount or account key reads back as itself,
// both readings of a date agree, the aging helpers agree with one another.
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/debts.h"
#include "api/models/drill.h"
#include "api/models/attachments.h"
#include "api/models/expense_templates.h"
#include "api/refs.h"
#include "api/safe_file_name.h"
#include "json_fuzz.h"
#include "money/format.h"
#include "money/money.h"
#include "money/money_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace helpers_fuzz_test {

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kRounds = 10000;

// A date-like text: the usual wire layout with each field drawn from a little beyond its range,
// and now and then a piece dropped, doubled or replaced.
std::string dateText(JsonFuzzer &fz)
{
    // Pads to at least n digits but never cuts: digits(2, 19) may give "07" or "15", while
    // digits(1, 999999) may give six digits. The upper bound is included, since the draw is below
    // max + 1.
    auto digits = [&fz](int n, int max) {
        std::string s = std::to_string(fz.below(std::uint64_t(max) + 1));
        while (int(s.size()) < n)
            s.insert(s.begin(), '0');
        return s;
    };
    // Months run to 19 and days to 39, so many dates pass the layout but not the calendar. Two
    // years in three stay at or under 2100, and the rest may reach 9999.
    std::string s = digits(4, fz.below(3) ? 2100 : 9999) + "-" + digits(2, 19) + "-" + digits(2, 39);
    if (fz.below(4)) {
        s += fz.below(2) ? "T" : " ";
        s += digits(2, 29);
        if (fz.below(5))
            s += ":" + digits(2, 69);
        if (fz.below(4))
            s += ":" + digits(2, 69);
        if (fz.below(3) == 0)
            s += (fz.below(2) ? "." : ",") + digits(int(1 + fz.below(6)), 999999);
        // Of five draws one gives Z in either case, one an offset with minutes (with or without
        // the colon), one an offset of hours alone, and two leave the zone out.
        switch (fz.below(5)) {
        case 0:
            s += fz.below(2) ? "Z" : "z";
            break;
        case 1:
            s += (fz.below(2) ? "+" : "-") + digits(2, 19) + (fz.below(2) ? ":" : "") + digits(2, 69);
            break;
        case 2:
            s += (fz.below(2) ? "+" : "-") + digits(2, 19);
            break;
        default:
            break;
        }
    }
    // One text in six gets a single damaged character. This comes last, so the damage can hit the
    // separators and the zone as well as the digits.
    if (fz.below(6) == 0 && !s.empty()) {
        const auto at = fz.below(s.size());
        switch (fz.below(3)) {
        case 0:
            s.erase(at, 1);
            break;
        case 1:
            s.insert(at, 1, s[at]);
            break;
        default:
            // The literal holds nine characters before its terminator, so below(9) never picks the
            // zero byte. The last one, 0xC3, is the first byte of a two-byte UTF-8 sequence; among
            // ASCII characters it makes the text invalid UTF-8.
            s[at] = "T :-+.Z0\xC3"[fz.below(9)];
            break;
        }
    }
    return s;
}

// Shows anything outside printable ASCII as '?', so a stray surrogate or control character cannot
// upset the test log. The count is in UTF-16 units, which tells apart texts that look the same
// once masked.
std::string describe(const QString &s)
{
    std::string out;
    for (QChar c : s)
        out += (c.unicode() >= 0x20 && c.unicode() < 0x7F) ? char(c.unicode()) : '?';
    return out + " (" + std::to_string(s.size()) + " units)";
}

// Escapes the text as a JSON string. The replace handler is needed because the generated bytes may
// be invalid UTF-8, and the default handler would throw while the failure is being reported.
std::string describe(const std::string &s)
{
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Windows looks at the part before the first dot, without regard to case, so "con.tar" is as
// reserved as "CON". The trim catches a blank before that dot, as in "aux .x".
bool isReservedDevice(const QString &name)
{
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList fixed = {
        QStringLiteral("CON"),    QStringLiteral("PRN"),    QStringLiteral("AUX"),    QStringLiteral("NUL"),
        QStringLiteral("CLOCK$"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(stem))
        return true;
    if (stem.size() != 4 ||
        !(stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT"))))
        return false;
    const char16_t d = stem[3].unicode();
    // Besides the digits, the superscript forms of 1, 2 and 3 count, as Windows takes them for
    // port numbers too. The size check above guarantees that stem[3] exists.
    return (d >= u'0' && d <= u'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
}

// Why a saved file name is unsafe, or nothing when it is safe.
std::optional<std::string> unsafeBecause(const QString &name, const QString &dotExt)
{
    if (name.isEmpty())
        return "empty";
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c))
            return "a separator, reserved or control character";
        // Each UTF-16 unit is tested alone, so both halves of a proper surrogate pair fail too: a
        // passing name has no character beyond the basic plane. The two ranges are the direction
        // embeddings, overrides and isolates, which can make an extension look like another one on
        // screen.
        if (c.isSurrogate() || c.isNonCharacter() || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return "a lone surrogate, non-character or direction control";
    }
    if (name.startsWith(u'.') || name.front().isSpace())
        return "a leading dot or blank";
    if (!name.endsWith(dotExt))
        return "not the expected extension";
    // The chop relies on the endsWith check just above. An empty dotExt passes that check and
    // chops nothing, so the base is then the whole name. Windows drops trailing dots and blanks,
    // which is why the base may not end in one.
    const QString base = name.chopped(dotExt.size());
    if (base.isEmpty() || base.endsWith(u'.') || base.back().isSpace())
        return "an empty base or a trailing dot or blank";
    if (isReservedDevice(base))
        return "a device name";
    // The limit covers the base alone, in UTF-16 units; the extension comes on top of it.
    if (base.size() > 120)
        return "too long";
    return std::nullopt;
}

} // namespace

TEST(HelpersFuzz, SafeFileNameIsNeverAPath)
{
    JsonFuzzer fz(fuzzSeed("safeFileName"));
    // The same extension comes bare, with a dot and in capitals, next to a two-part one and an
    // empty one, so the dot and the letter case have to be normalised by the function itself.
    const QString exts[] = {QStringLiteral("pdf"),
                            QStringLiteral(".pdf"),
                            QStringLiteral("PDF"),
                            QStringLiteral("exe"),
                            QStringLiteral("xlsx"),
                            QStringLiteral("tar.gz"),
                            QString()};
    int failures = 0;
    // ADD_FAILURE does not end the test, so the loop counts failures itself and stops at five; one
    // broken rule then does not fill the log with thousands of entries.
    for (int r = 0; r < fuzzRounds(kRounds) * 2 && failures < 5; ++r) {
        const QString server =
            r % 4 == 0 ? QString::fromStdString(fz.text()) : fz.utf16Text(r % 7 == 0 ? 300 : 40);
        const QString ext = exts[fz.below(std::size(exts))];
        // In one round of three the fallback is random as well, so it has to be cleaned like the
        // server's name and cannot be used as it stands.
        const QString fallback = fz.below(3) ? QStringLiteral("report") : fz.utf16Text(12);
        const QString name = safeFileName(server, ext, fallback);
        // Works out the expected suffix apart from the tested function: leading dots go, letters
        // become lower case and one dot is put back. "PDF" and ".pdf" both give ".pdf", "tar.gz"
        // gives ".tar.gz", and an empty extension stays empty.
        QString dotExt = ext;
        while (dotExt.startsWith(u'.'))
            dotExt.remove(0, 1);
        dotExt = dotExt.isEmpty() ? QString() : u'.' + dotExt.toLower();
        const auto why = unsafeBecause(name, dotExt);
        // Cleaning is done once: a clean name stays as it is.
        const bool stable = safeFileName(name, ext, fallback) == name;
        // The second cleaning gets the same extension, so a function that blindly appended it
        // would be caught here: "a.pdf" must not turn into "a.pdf.pdf".
        if (why || !stable) {
            ++failures;
            ADD_FAILURE() << "safeFileName(" << describe(server) << ", " << ext.toStdString()
                          << ") = " << describe(name) << ": "
                          << (why ? *why : std::string("changes when cleaned again"));
        }
    }
}

TEST(HelpersFuzz, AmountsReadBackAsThemselves)
{
    JsonFuzzer fz(fuzzSeed("amounts"));
    int failures = 0;
    auto fail = [&failures](const std::string &what) {
        ++failures;
        ADD_FAILURE() << what;
    };
    for (int r = 0; r < fuzzRounds(kRounds) && failures < 5; ++r) {
        QString text;
        // Half of the rounds use free text, mostly good for refusals; the other half build
        // something close to an amount, so that enough inputs are accepted to reach the checks
        // further down.
        switch (r % 4) {
        case 0:
            text = QString::fromStdString(fz.text());
            break;
        case 1:
            text = fz.utf16Text(30);
            break;
        // Shifting a 64-bit draw by 0 to 63 places spreads the values over every magnitude;
        // unshifted they would nearly all have 19 or 20 digits. One text in nine also gets 21
        // zeros at its end, which takes a plain whole number other than zero past 64 bits.
        default:
            // Amount-like: sign, digits, separators, decimals and currency words.
            text = QString::fromStdString(
                std::string(fz.below(3) ? "" : (fz.below(2) ? "-" : "+")) +
                std::to_string(fz.next() >> fz.below(64)) +
                (fz.below(2) ? std::string(fz.below(2) ? "," : ".") + std::to_string(fz.below(1000)) : "") +
                (fz.below(4) ? "" : (fz.below(2) ? " soʻm" : "UZS")) +
                (fz.below(9) ? "" : "000000000000000000000"));
            // One text in three gets foreign characters at a random place; the extra 1 in the
            // bound lets that place be the very end.
            if (fz.below(3) == 0)
                text.insert(qsizetype(fz.below(std::uint64_t(text.size()) + 1)), fz.utf16Text(3));
            break;
        }
        const auto parsed = Money::tryParse(text);
        bool threw = false;
        // Only MoneyFormatError counts as a refusal. Another exception type is not caught here and
        // fails the test.
        try {
            (void)Money::parse(text);
        } catch (const MoneyFormatError &) {
            threw = true;
        }
        // Exactly one of the two may hold: either parse threw or tryParse gave a value. Equal
        // flags mean that one accepted what the other refused.
        if (threw == parsed.has_value())
            fail("parse and tryParse disagree on " + describe(text));
        if (!parsed)
            continue;
        const Money m = *parsed;
        // The wire form, the display form and the amount field's text all read back as the amount.
        if (Money::tryParse(m.toDecimalString()) != m || moneyFromJson(moneyToJson(m)) != m)
            fail("the decimal form does not read back: " + describe(text));
        // The amount field carries no sign, so the comparison is with the absolute value: -12.50
        // has to come back as 12.50.
        if (MoneyInputFormatter::parse(MoneyInputFormatter::textOf(m)) != m.abs())
            fail("the field text does not read back: " + describe(text));
        (void)Fmt::amount(m, true);
        (void)Fmt::som(m);
        (void)Fmt::compact(m);
        (void)m.ratioOf(Money::som(7));
        // Typing: the display form is stable and the caret stays inside it.
        const QString shown = MoneyInputFormatter::normalize(text);
        if (MoneyInputFormatter::normalize(shown) != shown)
            fail("normalize is not stable on " + describe(text));
        // The caret lies between -20 and the text size plus 19, so it is often outside the text on
        // either side and the formatter has to clamp it.
        const int caret = int(fz.below(std::uint64_t(text.size()) + 40)) - 20;
        // The old value is empty and the whole text arrives in one step, as it does with a paste.
        const EditingValue after = MoneyInputFormatter::formatEditUpdate({}, {text, caret, caret});
        // The selection has to stay collapsed, and its place is measured against the new text,
        // whose length may differ from what was typed.
        if (after.selectionStart != after.selectionEnd || after.selectionEnd < 0 ||
            after.selectionEnd > after.text.size())
            fail("the caret leaves the field on " + describe(text));
    }
}

TEST(HelpersFuzz, AccountKeysAndVersions)
{
    JsonFuzzer fz(fuzzSeed("keys"));
    int failures = 0;
    // Two right prefixes, one with the wrong letter case, one without its colon and an empty one.
    // Which of them are accepted is not checked here; the rules below apply to whatever parseKey
    // takes.
    const QString prefixes[] = {QStringLiteral("cashbox:"), QStringLiteral("bank:"), QStringLiteral("Bank:"),
                                QStringLiteral("cashbox"), QString()};
    for (int r = 0; r < fuzzRounds(kRounds) && failures < 5; ++r) {
        // Odd rounds use a decimal number up to the unsigned 64-bit limit, so some exceed a signed
        // id, and one in five has a tail of other characters. Even rounds use free text.
        const QString tail =
            r % 2 ? QString::number(fz.next() >> fz.below(64)) + (fz.below(5) ? QString() : fz.utf16Text(3))
                  : fz.utf16Text(24);
        const QString key = prefixes[fz.below(std::size(prefixes))] + tail;
        if (const auto ref = AccountRef::parseKey(key)) {
            // An accepted id is zero or more, and writing the reference out and parsing it again
            // has to give an equal one.
            if (ref->id < 0 || AccountRef::parseKey(ref->key()) != ref) {
                ++failures;
                ADD_FAILURE() << "an account key that does not read back: " << describe(key);
            }
        }
        // Versions: a missing part counts as 0, and the answer is a sign.
        const QString version =
            r % 3 ? QString::number(fz.below(3)) + u'.' + QString::number(fz.next() >> fz.below(64))
                  : fz.utf16Text(16);
        // Adding ".0" must leave the answer alone, so "1.7" and "1.7.0" compare alike. The second
        // part may be as large as 18446744073709551615, so the comparison also has to cope with
        // numbers beyond a signed 64-bit integer.
        const int c = compareVersions(version);
        if (c < -1 || c > 1 || compareVersions(version + QStringLiteral(".0")) != c) {
            ++failures;
            ADD_FAILURE() << "an odd version comparison for " << describe(version);
        }
        (void)Drill::forYearLine(key);
        (void)Attachment::sizeLabel(qint64(fz.next()));
        const QByteArray bytes = QByteArray::fromStdString(fz.text());
        // Unknown bytes may give no type at all; when there is one, it is an image type or PDF and
        // nothing else.
        if (const auto mime = Attachment::sniffMime(bytes))
            if (!mime->startsWith(QStringLiteral("image/")) && *mime != u"application/pdf") {
                ++failures;
                ADD_FAILURE() << "an unexpected file type for " << describe(bytes.toStdString());
            }
    }
    // The client's own version compares as equal to itself. The length is passed along with the
    // data, so the text need not end in a zero byte.
    EXPECT_EQ(compareVersions(QString::fromLatin1(kClientContractVersion.data(),
                                                  qsizetype(kClientContractVersion.size()))),
              0);
    EXPECT_EQ(Attachment::sizeLabel(std::numeric_limits<qint64>::max()).isEmpty(), false);
}

TEST(HelpersFuzz, BothDateReadingsAgree)
{
    JsonFuzzer fz(fuzzSeed("dates"));
    int failures = 0;
    // QDateTime's == compares moments, so 12:00Z equals 17:00+05:00. The checks on spec, date and
    // time tell such readings apart, because they would be displayed differently.
    auto same = [](const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
        if (a.has_value() != b.has_value())
            return false;
        // Both sides are known to be present or absent together by now, so an empty a means that
        // both are empty and agree.
        return !a || (*a == *b && a->timeSpec() == b->timeSpec() && a->date() == b->date() &&
                      a->time() == b->time());
    };
    for (int r = 0; r < fuzzRounds(kRounds) * 2 && failures < 5; ++r) {
        const std::string text = r % 4 == 0 ? fz.text() : dateText(fz);
        const auto fromJson = jr::dt(Json(text));
        const auto fromText = Fmt::parseDate(QString::fromStdString(text));
        // The JSON text is scanned in bytes, other texts in UTF-16: both must give the same reading.
        if (!same(fromJson, fromText)) {
            ++failures;
            ADD_FAILURE() << "the JSON and the text reading differ on " << describe(text);
            continue;
        }
        // Unreadable text has to give no value; a value that holds an invalid date would slip past
        // callers that only test for presence.
        if (fromJson && !fromJson->isValid()) {
            ++failures;
            ADD_FAILURE() << "an invalid date from " << describe(text);
        }
        // Whatever was read is shown somewhere: every display form copes with it.
        const QDateTime shown = fromJson.value_or(QDateTime());
        (void)Fmt::dateTime(shown);
        (void)Fmt::time(shown);
        (void)Fmt::weekdayLong(shown.date());
        (void)Fmt::dateLong(shown.date());
        (void)Fmt::dayRange(shown.date(), QDate(2024, 3, 5));
        // The result is passed on unchecked, so monthYear has to take whatever parseMonth makes of
        // a text that is no month.
        const YearMonth ym = jr::parseMonth(Json(text));
        (void)Fmt::monthYear(ym.year, ym.month);
        // A leading plus sign takes the general grammar: the quick reading of common forms must agree.
        const bool yearFirst = text.size() >= 4 && std::all_of(text.begin(), text.begin() + 4,
                                                               [](char c) { return c >= '0' && c <= '9'; });
        // Only texts that start with four digits are compared, since a plus sign in front of other
        // text, such as one with its own sign, could change what it means.
        if (yearFirst && !same(fromText, Fmt::parseDate(QString::fromStdString("+" + text)))) {
            ++failures;
            ADD_FAILURE() << "the quick and the general reading differ on " << describe(text);
        }
    }
}

TEST(HelpersFuzz, AgingHelpersAgree)
{
    JsonFuzzer fz(fuzzSeed("aging"));
    const QDateTime base = firmMoment(QDate(2024, 3, 5), QTime(12, 0));
    int failures = 0;
    auto fail = [&failures](const std::string &what) {
        ++failures;
        ADD_FAILURE() << what;
    };
    for (int r = 0; r < fuzzRounds(kRounds) && failures < 5; ++r) {
        std::optional<QDateTime> due;
        switch (fz.below(5)) {
        case 0:
            break;
        case 1:
            due = QDateTime(); // invalid
            break;
        case 2:
            due = jr::dt(Json(fz.text()));
            break;
        default:
            // Due dates fall within 200 days on either side of the base, to the second. The cast
            // to a signed type comes before the subtraction; an unsigned difference would wrap for
            // the earlier half.
            due = base.addSecs(qint64(fz.below(400 * 86400)) - 200 * 86400);
            break;
        }
        // Today moves up to three days past the base, so the time of day may be before or after
        // that of the due date. One round in eight puts it in the year 1, which gives ages of many
        // hundred thousand days.
        const QDateTime today =
            fz.below(8) ? base.addSecs(qint64(fz.below(86400 * 3))) : firmMoment(QDate(1, 1, 1), QTime(0, 0));
        const auto age = Aging::ageInDays(due, today);
        const QString current = Aging::of(due, today);
        const QString legacy = Aging::legacyOf(due, today);
        const DueState state = dueStateOf(due, today);
        if (!Aging::currentKeys().contains(current) || !Aging::legacyKeys().contains(legacy))
            fail("a bucket key outside its set");
        // Both bucket helpers and the due state have to say "unknown" exactly when there is no
        // age, which covers a missing date as well as an invalid one.
        if ((current == u"unknown") != !age || (legacy == u"unknown") != !age ||
            (state == DueState::Unknown) != !age)
            fail("the helpers disagree on a due date's presence");
        if (!age)
            continue;
        // An age of 0, the due day itself, is not yet past: both key sets must still call it
        // current, and only from age 1 on may they not.
        const bool past = *age > 0;
        if (Aging::isCurrent(current) == past || Aging::isCurrent(legacy) == past)
            fail("a bucket on the wrong side of the due date, age " + std::to_string(*age));
        // Age 1 has to give Overdue and age 0 DueToday; a negative age may give neither of the
        // two.
        if ((state == DueState::Overdue) != past || (state == DueState::DueToday) != (*age == 0))
            fail("the due state disagrees with the age " + std::to_string(*age));
    }
}

TEST(HelpersFuzz, PrepaidSharesAddUp)
{
    JsonFuzzer fz(fuzzSeed("prepaid"));
    int failures = 0;
    for (int r = 0; r < fuzzRounds(kRounds) / 4 && failures < 5; ++r) {
        // The product is taken in BigInt, so flipping the sign is sound even for the smallest
        // 64-bit value, which has no positive counterpart in qint64.
        const Money total =
            Money::fromMinor(BigInt(qint64(fz.next() >> fz.below(64))) * (fz.below(4) ? 1 : -1));
        // Runs from -3 to 126, so zero and negative counts occur; they have to give an empty
        // schedule.
        const qint64 months = qint64(fz.below(130)) - 3;
        // The month part runs from 00 to 99 and is out of range most of the time; one start in
        // three is free text. The schedule still has to consist of proper months.
        const QString start = fz.below(3) ? QStringLiteral("%1-%2")
                                                .arg(fz.below(10000), 4, 10, QLatin1Char('0'))
                                                .arg(fz.below(100), 2, 10, QLatin1Char('0'))
                                          : QString::fromStdString(fz.text());
        const auto shares = prepaidSchedule(total, months, start);
        Money sum;
        // The smallest and largest share start from the first one. Starting from zero would report
        // a spread of 5 for shares that are all 5.
        const Money first = shares.empty() ? Money() : shares.front().second;
        Money lo = first;
        Money hi = first;
        bool ok = qint64(shares.size()) == std::max<qint64>(months, 0);
        std::optional<qint64> previous;
        for (const auto &[period, share] : shares) {
            sum += share;
            lo = std::min(lo, share);
            hi = std::max(hi, share);
            // yyyy-mm with the month 01…12, each the month after the one before.
            const qsizetype dash = period.lastIndexOf(u'-');
            // The split is at the last dash, so a minus sign in front of the year does not confuse
            // it. A dash three places from the end means exactly two month digits.
            bool yearOk = false;
            bool monthOk = false;
            const qint64 year = period.left(dash).toLongLong(&yearOk);
            const int month = period.mid(dash + 1).toInt(&monthOk);
            ok =
                ok && dash > 0 && yearOk && monthOk && period.size() - dash == 3 && month >= 1 && month <= 12;
            // Counts months from year 0, so a change of year is an ordinary step of one: 2024-12
            // gives 24299 and 2025-01 gives 24300.
            const qint64 index = year * 12 + month - 1;
            ok = ok && (!previous || index == *previous + 1);
            previous = index;
        }
        // An empty schedule has nothing to add up, so the total is checked only when there are
        // shares. They may differ by one minor unit at most: 10.00 over three months is 3.34, 3.33
        // and 3.33, in whatever order.
        if (!shares.empty())
            ok = ok && sum == total && hi - lo <= Money::fromMinor(1);
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "prepaidSchedule(" << total.toStdString() << ", " << months << ", "
                          << describe(start) << ") breaks its shares";
        }
    }
}

} // namespace helpers_fuzz_test
