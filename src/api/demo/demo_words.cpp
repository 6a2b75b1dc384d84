/*
 * Spells a money amount out in words in Uzbek, Russian or English. demoAmountInWords splits the
 * size of the amount into whole units and hundredths, and wholeInWords cuts the whole part into
 * groups of three digits. Each group goes to the triple function of its language and is followed
 * by its scale word. Russian takes one more step, as ruForm picks the ending of scale and currency
 * words from the number before them. Nothing is kept between calls but constant word tables.
 */
#include "api/demo/demo_words.h"

#include <array>
#include <vector>

namespace orv {

namespace {

// Uzbek: the numbers are built from the same words in order, without endings.
QString uzTriple(int n)
{
    // The index is the digit itself. Slot 0 is only a filler, as the tests below skip zero digits.
    static constexpr std::array<const char16_t *, 10> ones{u"",     u"bir",  u"ikki",  u"uch",    u"toʻrt",
                                                           u"besh", u"olti", u"yetti", u"sakkiz", u"toʻqqiz"};
    static constexpr std::array<const char16_t *, 10> tens{
        u"", u"oʻn", u"yigirma", u"oʻttiz", u"qirq", u"ellik", u"oltmish", u"yetmish", u"sakson", u"toʻqson"};
    QStringList words;
    // n must lie in 0 to 999, since n / 100 indexes a table of ten. A single hundred is spoken
    // with its "bir": 100 gives "bir yuz".
    if (n / 100)
        words << QString::fromUtf16(ones[std::size_t(n / 100)]) << QStringLiteral("yuz");
    if ((n / 10) % 10)
        words << QString::fromUtf16(tens[std::size_t((n / 10) % 10)]);
    if (n % 10)
        words << QString::fromUtf16(ones[std::size_t(n % 10)]);
    // Only words for digits that are not zero are in the list, so 305 gives "uch yuz besh" with
    // single spaces. Zero gives an empty string.
    return words.join(u' ');
}

// English: hundreds, then tens and ones joined by a hyphen.
QString enTriple(int n)
{
    // English has separate words up to nineteen, so this table runs to 19 and the tens table
    // starts to matter at 20.
    static constexpr std::array<const char16_t *, 20> small{
        u"",         u"one",     u"two",     u"three",     u"four",     u"five",    u"six",
        u"seven",    u"eight",   u"nine",    u"ten",       u"eleven",   u"twelve",  u"thirteen",
        u"fourteen", u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
    static constexpr std::array<const char16_t *, 10> tens{
        u"", u"", u"twenty", u"thirty", u"forty", u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};
    QStringList words;
    if (n / 100)
        words << QString::fromUtf16(small[std::size_t(n / 100)]) << QStringLiteral("hundred");
    const int rest = n % 100;
    // 342 leaves 42, which becomes "forty" plus "-two"; 340 leaves 40 and stays "forty" without a
    // hyphen.
    if (rest >= 20) {
        QString t = QString::fromUtf16(tens[std::size_t(rest / 10)]);
        if (rest % 10)
            t += u'-' + QString::fromUtf16(small[std::size_t(rest % 10)]);
        words << t;
    } else if (rest) {
        words << QString::fromUtf16(small[std::size_t(rest)]);
    }
    return words.join(u' ');
}

// Russian: thousands are feminine ("одна тысяча", "две тысячи"), the rest masculine.
QString ruTriple(int n, bool feminine)
{
    static constexpr std::array<const char16_t *, 10> hundreds{
        u"",        u"сто",      u"двести",  u"триста",    u"четыреста",
        u"пятьсот", u"шестьсот", u"семьсот", u"восемьсот", u"девятьсот"};
    static constexpr std::array<const char16_t *, 20> small{
        u"",           u"один",        u"два",        u"три",          u"четыре",
        u"пять",       u"шесть",       u"семь",       u"восемь",       u"девять",
        u"десять",     u"одиннадцать", u"двенадцать", u"тринадцать",   u"четырнадцать",
        u"пятнадцать", u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"};
    static constexpr std::array<const char16_t *, 10> tens{
        u"",          u"",           u"двадцать",  u"тридцать",    u"сорок",
        u"пятьдесят", u"шестьдесят", u"семьдесят", u"восемьдесят", u"девяносто"};
    QStringList words;
    if (n / 100)
        words << QString::fromUtf16(hundreds[std::size_t(n / 100)]);
    int rest = n % 100;
    // From 20 up the tens word is written and only the last digit is left for the block below. 10
    // to 19 pass through whole, as each is one word.
    if (rest >= 20) {
        words << QString::fromUtf16(tens[std::size_t(rest / 10)]);
        rest %= 10;
    }
    if (rest) {
        // The test comes after the tens are taken off, so 21 thousand ends in "одна", while 11 is
        // still 11 here and stays "одиннадцать".
        if (feminine && rest == 1)
            words << QStringLiteral("одна");
        else if (feminine && rest == 2)
            words << QStringLiteral("две");
        else
            words << QString::fromUtf16(small[std::size_t(rest)]);
    }
    return words.join(u' ');
}

// The Russian form for a count: one (1, 21, …), few (2–4, 22–24, …) or many.
QString ruForm(const BigInt &n, const char16_t *one, const char16_t *few, const char16_t *many)
{
    // The last two digits decide the form, so the number is cut to 0 to 99 before it is narrowed
    // to int.
    const int last2 = BigInt(n % 100).convert_to<int>();
    const int last = last2 % 10;
    // This must come before the tests of the last digit: 112 ends in 2 but takes the "many" form
    // because of its 12.
    if (last2 >= 11 && last2 <= 14)
        return QString::fromUtf16(many);
    if (last == 1)
        return QString::fromUtf16(one);
    if (last >= 2 && last <= 4)
        return QString::fromUtf16(few);
    return QString::fromUtf16(many);
}

// Expects a number that is not negative; a negative one would form no groups and give an empty
// string.
QString wholeInWords(const BigInt &whole, AppLang lang)
{
    // Zero would form no groups in the loop below, so it needs its own word.
    if (whole == 0)
        return lang == AppLang::Ru   ? QStringLiteral("ноль")
               : lang == AppLang::En ? QStringLiteral("zero")
                                     : QStringLiteral("nol");
    // Groups of three digits from the lowest; the scale words go up to the trillions.
    std::vector<int> groups;
    // 51300000 gives the groups 0, 300, 51, so the index of a group is also the index of its scale
    // word.
    for (BigInt rest = whole; rest > 0; rest /= 1000)
        groups.push_back(BigInt(rest % 1000).convert_to<int>());
    QStringList words;
    // Runs from the highest group down. The test compares before it decrements, so the unsigned
    // index stops at 0 without wrapping.
    for (std::size_t i = groups.size(); i-- > 0;) {
        const int g = groups[i];
        // An empty group must drop its scale word too, or 51000000 would be read with a stray
        // "thousand".
        if (g == 0)
            continue;
        if (lang == AppLang::Ru) {
            words << ruTriple(g, i == 1);
            static constexpr std::array<std::array<const char16_t *, 3>, 5> scales{
                {{u"", u"", u""},
                 {u"тысяча", u"тысячи", u"тысяч"},
                 {u"миллион", u"миллиона", u"миллионов"},
                 {u"миллиард", u"миллиарда", u"миллиардов"},
                 {u"триллион", u"триллиона", u"триллионов"}}};
            // The lowest group has no scale word, and the upper bound keeps the index inside the
            // table.
            if (i > 0 && i < scales.size())
                words << ruForm(g, scales[i][0], scales[i][1], scales[i][2]);
        } else if (lang == AppLang::En) {
            static constexpr std::array<const char16_t *, 5> scales{u"", u"thousand", u"million", u"billion",
                                                                    u"trillion"};
            words << enTriple(g);
            if (i > 0 && i < scales.size())
                words << QString::fromUtf16(scales[i]);
        } else {
            static constexpr std::array<const char16_t *, 5> scales{u"", u"ming", u"million", u"milliard",
                                                                    u"trillion"};
            words << uzTriple(g);
            if (i > 0 && i < scales.size())
                words << QString::fromUtf16(scales[i]);
        }
    }
    return words.join(u' ');
}

} // namespace

// In Russian, 1234.05 becomes "одна тысяча двести тридцать четыре сума 05 тийинов": 34 ends in 4
// and takes the "few" form, 5 takes "many".
QString demoAmountInWords(const Money &amount, AppLang lang)
{
    const BigInt minor = amount.abs().minor();
    const BigInt whole = minor / 100;
    const int cents = BigInt(minor % 100).convert_to<int>();
    // Padded to two figures, so 5 is written "05".
    const QString tiyin = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    const QString words = wholeInWords(whole, lang);
    if (lang == AppLang::Ru)
        return words + u' ' + ruForm(whole, u"сум", u"сума", u"сумов") + u' ' + tiyin + u' ' +
               ruForm(BigInt(cents), u"тийин", u"тийина", u"тийинов");
    if (lang == AppLang::En)
        return words + QStringLiteral(" sum ") + tiyin + QStringLiteral(" tiyin");
    return words + QStringLiteral(" soʻm ") + tiyin + QStringLiteral(" tiyin");
}

} // namespace orv
