/*
 * Turns the text of a reply into JSON within a nesting bound, and tests the members that the
 * record layer takes for their types. A text within the bound is parsed directly; the callback
 * parse runs just for one that breaks it. The type check stops at the first bad member and leaves
 * the reply unchanged.
 */
#include "ReplyCheck.h"

#include "CloudDate.h"

#include <OutsideJSON.h>

namespace cloud {

namespace {

// A value that is not an object passes, so list items can be handed over untested. An absent date
// passes too, but a present one must be readable by dateFromJSON.
std::optional<std::string> badRecordMember(const nlohmann::json& record)
{
    if (!record.is_object()) return std::nullopt;
    for (const char* key : {"objectId", "className", "sessionToken"})
        if (fnd::jsonMemberIsBad<std::string>(record, key)) return key;
    for (const char* key : {"createdAt", "updatedAt"})
        if (record.contains(key) && !dateFromJSON(record[key])) return key;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> badReplyMember(const nlohmann::json& reply)
{
    if (auto bad = badRecordMember(reply)) return bad;
    if (reply.is_object() && reply.contains("results")) {
        if (!reply["results"].is_array()) return "results";
        // The place carries no index: a number as the objectId of the third result gives
        // "results.objectId".
        for (const nlohmann::json& item : reply["results"])
            if (auto bad = badRecordMember(item)) return "results." + *bad;
    }
    // Batch entries without "success" are passed over.
    if (reply.is_array())
        for (const nlohmann::json& item : reply)
            if (item.is_object() && item.contains("success"))
                if (auto bad = badRecordMember(item["success"])) return "success." + *bad;
    return std::nullopt;
}

nlohmann::json parseReply(std::string_view text)
{
    if (fnd::JSONNestingWithin(text)) return fnd::parseOutsideJSON(text);
    // Levels as the callback counts them: the reply itself at 0, "results" at 1, a record at 2. A
    // value that would open beyond the bound is never built; its record becomes a placeholder.
    constexpr int kLimit = static_cast<int>(fnd::kMaxOutsideJSONNesting);
    using Event = nlohmann::json::parse_event_t;
    std::string lastTopKey;
    bool inResults = false, inRecord = false, recordTooDeep = false, tooDeepElsewhere = false;
    auto callback = [&](int depth, Event event, nlohmann::json& parsed) {
        switch (event) {
        case Event::key:
            if (depth == 1 && parsed.is_string()) lastTopKey = parsed.get<std::string>();
            return true;
        case Event::object_start:
        case Event::array_start:
            // Levels 0 to kLimit - 1 are kept, so a record, opening at level 2, has kLimit - 2
            // levels including its own.
            if (depth >= kLimit) {
                (inRecord ? recordTooDeep : tooDeepElsewhere) = true;
                return false;
            }
            if (depth == 1 && event == Event::array_start && lastTopKey == "results") inResults = true;
            // Cleared for each record, so that one deep record does not turn the next into a
            // placeholder.
            if (depth == 2 && inResults) inRecord = true, recordTooDeep = false;
            return true;
        case Event::array_end:
            if (depth == 1) inResults = false;
            return true;
        case Event::object_end:
            if (depth == 2 && inRecord) {
                inRecord = false;
                // Decided at the record's end, because "objectId" may come after the deep member.
                // Just the deep values were dropped, so it can still be read here.
                if (recordTooDeep && parsed.is_object()) {
                    nlohmann::json placeholder = {
                        {kUnreadableRecordMember, "It nests deeper than " + std::to_string(kLimit) + " levels."}};
                    if (auto id = fnd::jsonMember<std::string>(parsed, "objectId")) placeholder["objectId"] = *id;
                    parsed = std::move(placeholder);
                }
            }
            return true;
        default: return true;
        }
    };
    nlohmann::json reply = nlohmann::json::parse(text.begin(), text.end(), callback, false);
    // A value the callback refuses vanishes without a parse error. Outside a record that loss
    // would go unnoticed, so the whole reply is discarded.
    if (tooDeepElsewhere) return nlohmann::json(nlohmann::json::value_t::discarded);
    return reply;
}

}  // namespace cloud
