/*
 * Bounds the nesting of JSON text with a flat scan before the recursive parser runs.
 */
#include "OutsideJSON.h"

namespace fnd {

bool JSONNestingWithin(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 1, "[[" reaches depth 2 and fails at the second bracket.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers at depth 0 are skipped, so depth cannot wrap; the parser rejects such
            // text later.
            --depth;
        }
    }
    return true;
}

nlohmann::json parseOutsideJSON(std::string_view text, size_t maxNesting)
{
    if (!JSONNestingWithin(text, maxNesting)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace fnd
