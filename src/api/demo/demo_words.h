#pragma once

#include "l10n/l10n.h"
#include "money/money.h"

#include <QString>

namespace orv {

// An amount in words as documents write it under the figures, in a language: the whole soʻm in
// words with the currency word in its right form, then the tiyin in two figures
// ("ellik bir million uch yuz ming soʻm 00 tiyin"). A negative amount is written by its size.
QString demoAmountInWords(const Money &amount, AppLang lang);

} // namespace orv
