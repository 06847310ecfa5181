#include "ReplyCheck.h"

#include "CloudDate.h"

#include <OutsideJSON.h>

namespace cloud {

namespace {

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
        for (const nlohmann::json& item : reply["results"])
            if (auto bad = badRecordMember(item)) return "results." + *bad;
    }
    if (reply.is_array())
        for (const nlohmann::json& item : reply)
            if (item.is_object() && item.contains("success"))
                if (auto bad = badRecordMember(item["success"])) return "success." + *bad;
    return std::nullopt;
}

}  // namespace cloud
