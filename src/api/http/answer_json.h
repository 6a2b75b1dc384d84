#pragma once

#include "api/json.h"

#include <QByteArrayView>

#include <optional>

namespace orv {

// Copying, printing and destroying a JSON value recurse once per level, so a value nested tens of
// thousands of levels deep overflows the stack wherever it goes. No answer of ours comes near this.
inline constexpr int kMaxAnswerJsonDepth = 512;

// The one way an answer's bytes become JSON: none when they are not JSON, or when they nest deeper
// than kMaxAnswerJsonDepth (checked before anything is built; `tooDeep` tells which).
std::optional<Json> parseAnswerJson(QByteArrayView bytes, bool *tooDeep = nullptr);

} // namespace orv
