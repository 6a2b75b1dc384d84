#pragma once

#include <cstddef>
#include <string_view>

namespace orv::texts {

// One row of the compiled text tables: the key and its text in Uzbek, Russian and English.
struct TextRow
{
    std::string_view key;
    std::u16string_view uz;
    std::u16string_view ru;
    std::u16string_view en;
};

// The row's text for the language at `position` (2 or more English, 1 Russian, anything else
// Uzbek). An empty text is an entry the language's table lacks: the Uzbek text stands in for it.
std::u16string_view textFor(const TextRow &row, int position);

// Generated from tools/texts/*.tsv at build time.
extern const TextRow kRows[];
extern const std::size_t kRowCount;

} // namespace orv::texts
