// libFuzzer target over what the cloud client reads from a server reply: the body parsed with
// the nesting bound, the check of the members the record layer takes, the error a failed reply
// becomes, dates, and the typed reads of members. The first byte picks the status (below 128: 200,
// else 400 and up). Nothing may throw; JSON within the bound must be read; a reply the check
// passes has readable dates wherever its records carry one.
#include <CloudDate.h>
#include <CloudError.h>
#include <OutsideJSON.h>
#include <ReplyCheck.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckRecord(const nlohmann::json& record)
{
    if (!record.is_object()) return;
    for (const char* key : {"createdAt", "updatedAt"})
        if (record.contains(key) && !cloud::dateFromJSON(record[key])) Fail("a passed record has an unreadable date");
    (void)fnd::jsonMember<std::string>(record, "objectId");
    (void)fnd::jsonMember<bool>(record, "dataAvailable");
    (void)fnd::jsonMemberOr(record, "__type", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const long status = data[0] < 128 ? 200 : 400 + data[0] % 128;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const nlohmann::json reply = fnd::parseOutsideJSON(text);
    if (reply.is_discarded()) {
        if (fnd::JSONNestingWithin(text) && nlohmann::json::accept(text)) Fail("JSON within the bound was refused");
        return 0;
    }
    const fnd::Error error = cloud::errorFromReply(status, reply, nullptr);
    if (error.message.empty()) Fail("an error without a text");
    if (const auto count = fnd::jsonMember<long>(reply, "count"); count && reply["count"].is_number_float())
        if (static_cast<double>(*count) != reply["count"].get<double>()) Fail("a count read as another number");
    (void)fnd::jsonMember<int>(reply, "code");
    (void)fnd::jsonMember<unsigned>(reply, "code");
    (void)fnd::jsonMember<double>(reply, "result");
    if (cloud::badReplyMember(reply)) return 0;
    CheckRecord(reply);
    if (reply.is_object() && reply.contains("results"))
        for (const nlohmann::json& item : reply["results"]) CheckRecord(item);
    if (reply.is_array())
        for (const nlohmann::json& item : reply)
            if (item.is_object() && item.contains("success")) CheckRecord(item["success"]);
    return 0;
}
