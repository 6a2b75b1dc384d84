/*
 * Turns a tone into its colours through one fixed table, from which the three public functions
 * each read a different column.
 */
#include "widgets/tone.h"

namespace orv {

namespace {

struct ToneRow
{
    QRgb soft;
    QRgb strong;
    QRgb text;
};

const ToneRow &row(Tone tone)
{
    static constexpr ToneRow rows[] = {
        {0xFFEEF1F6, 0xFF54637A, 0xFF54637A}, // neutral
        {0xFFE8F0FE, 0xFF1F5FE0, 0xFF1F5FE0}, // info
        {0xFFE4F5EC, 0xFF1F9D64, 0xFF136B43}, // success
        {0xFFFDF1E0, 0xFFD98014, 0xFF8A4D06}, // warning
        {0xFFFDEAEC, 0xFFD6394B, 0xFFA3202F}, // danger
        {0xFFEFEAFD, 0xFF6D45E8, 0xFF6D45E8}, // violet
    };
    // The enumerator's value is the index, so the rows must keep the order of Tone: Success is 2
    // and takes the third row.
    return rows[int(tone)];
}

} // namespace

QColor toneSoft(Tone tone)
{
    return QColor::fromRgba(row(tone).soft);
}
QColor toneStrong(Tone tone)
{
    return QColor::fromRgba(row(tone).strong);
}
QColor toneText(Tone tone)
{
    return QColor::fromRgba(row(tone).text);
}

} // namespace orv
