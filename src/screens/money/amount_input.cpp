#include "screens/money/amount_input.h"

#include "l10n/l10n.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "money/money_input.h"
#include "theme/text_style.h"
#include "widgets/fields/field_decoration.h"

#include <limits>

namespace orv {

namespace {

// Blanks users type between digit groups: plain, no-break and narrow no-break spaces.
constexpr bool isGroupBlank(char16_t c)
{
    return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

} // namespace

std::optional<Money> AmountReading::amount() const
{
    if (state == State::Ok)
        return value;
    return std::nullopt;
}

QString AmountReading::errorText() const
{
    switch (state) {
    case State::Format:
        return orv::tr("form.amount.format");
    case State::Decimals:
        return orv::tr("form.amount.tiyinFormat");
    case State::TooLarge:
        return orv::tr("form.amount.tooLarge", {{QStringLiteral("max"), Fmt::som(maxAmount())}});
    case State::Empty:
    case State::Ok:
        break;
    }
    return {};
}

const Money &AmountReading::maxAmount()
{
    static const Money max = Money::fromMinor(BigInt(999'999'999'999'999LL));
    return max;
}

AmountReading AmountReading::of(QStringView text)
{
    const QStringView t = ecmaTrimmed(text);
    if (t.isEmpty())
        return {};
    QString whole;
    QString decimals;
    bool mark = false;
    for (QChar qc : t) {
        const char16_t c = qc.unicode();
        if (isAsciiDigit(c)) {
            (mark ? decimals : whole).append(qc);
        } else if (c == u',' || c == u'.') {
            if (mark)
                return {State::Format, {}};
            mark = true;
        } else if (isGroupBlank(c)) {
            // Blanks only separate groups of the whole part.
            if (mark)
                return {State::Format, {}};
        } else {
            return {State::Format, {}};
        }
    }
    if (whole.isEmpty() && decimals.isEmpty())
        return {State::Format, {}};
    if (decimals.size() > 2)
        return {State::Decimals, {}};
    while (decimals.size() < 2)
        decimals.append(u'0');
    // Leading zeros and length: the digits alone decide, so no digit count can overflow anything.
    qsizetype first = 0;
    while (first < whole.size() && whole[first] == u'0')
        ++first;
    if (whole.size() - first > 13)
        return {State::TooLarge, {}};
    // At most 15 digits: the tiyin count fits in 64 bits.
    qint64 minor = 0;
    for (QChar d : QStringView(whole).mid(first))
        minor = minor * 10 + (d.unicode() - u'0');
    for (QChar d : decimals)
        minor = minor * 10 + (d.unicode() - u'0');
    const Money value = Money::fromMinor(BigInt(minor));
    if (value > maxAmount())
        return {State::TooLarge, {}};
    return {State::Ok, value};
}

AmountInput::AmountInput(bool large, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("money-field"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(std::numeric_limits<int>::max());
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const TextStyle figures =
        large ? Tx::tnum(Tx::bodyStrong().withSize(18).withWeight(700)) : Tx::tnum(Tx::bodyStrong());
    setStyleSheet(QStringLiteral("QLineEdit { font-family: \"%1\"; font-size: %2px; font-weight: %3; }")
                      .arg(figures.font().family())
                      .arg(figures.size)
                      .arg(figures.weight));
    setFont(figures.font());
    setFixedHeight(large ? 52 : kFieldHeight);
    decorateField(this, {.hint = QStringLiteral("0"), .suffix = Fmt::currency()});
    connect(this, &QLineEdit::textEdited, this, &AmountInput::regroup);
}

void AmountInput::setAmount(const Money &m)
{
    setText(MoneyInputFormatter::textOf(m));
    setError(false);
}

void AmountInput::setError(bool error)
{
    setFieldError(this, error);
}

bool AmountInput::hasError() const
{
    return fieldError(this);
}

void AmountInput::regroup(const QString &edited)
{
    AmountReading reading = AmountReading::of(edited);
    // Only a text that is an amount (or a too large one) is put in the display form; the formatter
    // keeps every digit and the one mark of such a text, so the amount it shows is the one typed.
    const bool wellFormed = reading.state == AmountReading::State::Ok ||
                            reading.state == AmountReading::State::TooLarge;
    if (wellFormed) {
        const int caret = cursorPosition();
        const EditingValue next = MoneyInputFormatter::formatEditUpdate({}, EditingValue{edited, caret, caret});
        if (next.text != edited) {
            setText(next.text);
            setCursorPosition(next.selectionEnd);
        }
    }
    setError(reading.state != AmountReading::State::Ok && reading.state != AmountReading::State::Empty);
    Q_EMIT amountEdited(reading);
}

} // namespace orv
