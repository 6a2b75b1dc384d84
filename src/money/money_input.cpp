/*
 * Keeps an amount field in display form while it is edited. formatEditUpdate has normalize rebuild
 * the whole text, then places the caret by counting from the end. parse and textOf link the
 * field's text with Money.
 */
#include "money/money_input.h"

#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

constexpr bool isDigitOrComma(char16_t c)
{
    return isAsciiDigit(c) || c == u',';
}

} // namespace

QString MoneyInputFormatter::normalize(QStringView text)
{
    QString whole;
    QString decimals;
    bool comma = false;
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        if (c == u'.')
            c = u','; // a typed point is the decimal comma
        if (isAsciiDigit(c)) {
            if (!comma)
                whole.append(QChar(c));
            else if (decimals.size() < 2)
                decimals.append(QChar(c));
        } else if (c == u',' && !comma) {
            // Later commas are ignored without ending the decimals: "1,2,3" becomes "1,23".
            comma = true;
        }
        // Everything else (blanks, no-break spaces, letters, signs, currency words) is dropped.
    }
    if (whole.isEmpty() && !comma)
        return {};

    qsizetype zeros = 0;
    // Stops before the last digit, so "007" becomes "7" but "000" keeps one zero. A lone comma has
    // no whole digits and becomes "0,".
    while (zeros + 1 < whole.size() && whole[zeros] == u'0')
        ++zeros;
    QStringView digits = QStringView(whole).mid(zeros);
    if (digits.isEmpty())
        digits = u"0";

    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(QChar(Fmt::kNbsp));
        out.append(digits[i]);
    }
    if (comma) {
        out.append(u',');
        out.append(decimals);
    }
    return out;
}

EditingValue MoneyInputFormatter::formatEditUpdate(const EditingValue &oldValue, const EditingValue &newValue)
{
    Q_UNUSED(oldValue);
    const QString formatted = normalize(newValue.text);

    // An end of -1 is clamped to 0, so every digit counts as following the caret.
    const qsizetype caret = std::clamp<qsizetype>(newValue.selectionEnd, 0, newValue.text.size());
    qsizetype after = 0;
    for (qsizetype i = caret; i < newValue.text.size(); ++i)
        after += isDigitOrComma(newValue.text[i].unicode()) ? 1 : 0;

    // Grouping blanks are stepped over uncounted. With the caret after "12" in "12345", three
    // digits follow; in "12 345" the walk back stops at offset 3, before the same "3".
    qsizetype pos = formatted.size();
    qsizetype passed = 0;
    while (passed < after && pos > 0) {
        --pos;
        passed += isDigitOrComma(formatted[pos].unicode()) ? 1 : 0;
    }
    return EditingValue{formatted, int(pos), int(pos)};
}

std::optional<Money> MoneyInputFormatter::parse(QStringView text)
{
    if (ecmaTrimmed(text).isEmpty())
        return std::nullopt;
    return Money::tryParse(text);
}

QString MoneyInputFormatter::textOf(const Money &m)
{
    // The sign goes because normalize would drop it on the next edit anyway.
    return Fmt::amount(m.abs());
}

} // namespace orv
