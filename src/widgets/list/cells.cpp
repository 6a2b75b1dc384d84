/*
 * Makes table cell widgets, passing text cells through `oneLine` first.
 */
#include "widgets/list/cells.h"

#include "widgets/text_line.h"

namespace orv {

QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Each character is replaced by one space, so a carriage return with a line feed gives two
        // and the length stays the same.
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || u == 0x0085)
            c = u' ';
    }
    return out;
}

QWidget *cellText(const QString &text, const TextStyle &style)
{
    return new TextLine(oneLine(text), style);
}

QWidget *cellMuted(const QString &text)
{
    return cellText(text, Tx::cellMuted());
}

QWidget *cellMoney(const std::optional<Money> &amount, MoneyTextArgs args)
{
    return new MoneyText(amount, std::move(args));
}

} // namespace orv
