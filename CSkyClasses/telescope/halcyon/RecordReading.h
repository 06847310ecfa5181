// How every record of the smart-telescope messages reads its members from a JSON object: a member
// counts only with its expected JSON type; integers are truncated toward zero and saturate at the
// ends of the signed 32-bit range; text enumerations become their number, -1 for a text not in
// the table.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HalcyonJson.h"
#include "Member.h"

namespace Halcyon {

struct EnumerationText {
    const char* text;
    int32_t number;
};
using Enumeration = std::span<const EnumerationText>;

// A JSON number as a signed 32-bit integer, truncated toward zero and saturated.
int32_t SaturatedInt32(const nlohmann::json& number);
// The number of a text, -1 when the table does not hold it.
int32_t EnumerationNumber(Enumeration table, const std::string& text);

void ReadMember(const nlohmann::json& object, const char* name, Member<int32_t>& member);
void ReadMember(const nlohmann::json& object, const char* name, Member<double>& member);
void ReadMember(const nlohmann::json& object, const char* name, Member<bool>& member);
void ReadMember(const nlohmann::json& object, const char* name, Member<std::string>& member);
void ReadMember(const nlohmann::json& object, const char* name, Member<std::map<std::string, nlohmann::json>>& member);
void ReadEnumeration(const nlohmann::json& object, const char* name, Member<int32_t>& member, Enumeration table);

// A nested record: present when the member is a JSON object, which then fills the record.
template <typename Record>
void ReadRecord(const nlohmann::json& object, const char* name, Member<Record>& member)
{
    const auto found = object.find(name);
    member.present = found != object.end() && found->is_object();
    if (member.present) member.value.fromJson(*found);
}

// A list of records: present when the member is a JSON array. Each object element fills a fresh
// record, in order; an element of any other type is skipped and clears the presence flag.
template <typename Record>
void ReadRecordList(const nlohmann::json& object, const char* name, Member<std::vector<Record>>& member)
{
    const auto found = object.find(name);
    member.present = found != object.end() && found->is_array();
    if (!member.present) return;
    member.value.clear();
    for (const nlohmann::json& element : *found) {
        if (!element.is_object()) {
            member.present = false;
            continue;
        }
        Record record;
        record.fromJson(element);
        member.value.push_back(std::move(record));
    }
}

// parseText of every record: false, with the record unchanged, when the text is not JSON.
template <typename Record>
bool ParseRecordText(Record& record, const std::string& text)
{
    nlohmann::json value;
    if (!HalcyonParseJson(text, value)) return false;
    return record.fromJson(value);
}

}  // namespace Halcyon
