#include "api/http/answer_json.h"

#include "api/json_reader.h"

namespace orv {

namespace {

bool nestedTooDeep(QByteArrayView bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxAnswerJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parseAnswerJson(QByteArrayView bytes, bool *tooDeep)
{
    const bool deep = nestedTooDeep(bytes);
    if (tooDeep)
        *tooDeep = deep;
    if (bytes.isEmpty() || deep)
        return std::nullopt;
    Json parsed = parseJson(std::string_view(bytes.data(), std::size_t(bytes.size())), false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace orv
