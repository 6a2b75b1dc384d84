/*
 * Measures the nesting of an answer's bytes before parsing them, so one nested too deeply is
 * refused without a JSON value being built.
 */
#include "api/http/answer_json.h"

#include "api/json_reader.h"
#include "api/json_scan.h"

namespace orv {

namespace {

bool nestedTooDeep(QByteArrayView bytes)
{
    JsonScan scan;
    for (const char c : bytes)
        if (scan.step(c) && scan.depth() > kMaxAnswerJsonDepth)
            return true;
    return false;
}

} // namespace

std::optional<Json> parseAnswerJson(QByteArrayView bytes, bool *tooDeep)
{
    const bool deep = nestedTooDeep(bytes);
    if (tooDeep)
        *tooDeep = deep;
    // Empty bytes give none as well, with `tooDeep` set to false.
    if (bytes.isEmpty() || deep)
        return std::nullopt;
    Json parsed = parseJson(std::string_view(bytes.data(), std::size_t(bytes.size())), false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace orv
