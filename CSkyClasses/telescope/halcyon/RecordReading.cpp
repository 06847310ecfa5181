/*
 * Moves single members from a JSON object into typed fields. Each reader looks the name up, sets
 * the presence flag from the JSON type, and writes the value only when the type fits, so an
 * earlier value survives a missing or mistyped member. Numbers and enumeration texts pass through
 * the two converters on the way.
 */
#include "RecordReading.h"

#include <cmath>
#include <limits>

namespace Halcyon {

namespace {

// Gives null for a missing name; a JSON null is found but then fails the type tests. The pointer
// refers into the object and lasts no longer than it.
const nlohmann::json* FindMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

int32_t SaturatedInt32(const nlohmann::json& number)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    // This test comes first because is_number_integer is also true for unsigned numbers, and one
    // above the signed 64-bit range would turn negative there.
    if (number.is_number_unsigned()) {
        const uint64_t v = number.get<uint64_t>();
        return v > static_cast<uint64_t>(highest) ? highest : static_cast<int32_t>(v);
    }
    if (number.is_number_integer()) {
        const int64_t v = number.get<int64_t>();
        return v > highest ? highest : v < lowest ? lowest : static_cast<int32_t>(v);
    }
    if (number.is_number_float()) {
        const double v = std::trunc(number.get<double>());
        // NaN fails both comparisons below and would reach a cast with no defined result.
        // Otherwise -2.9 gives -2 and 1e10 gives 2147483647.
        if (std::isnan(v)) return 0;
        return v >= highest ? highest : v <= lowest ? lowest : static_cast<int32_t>(v);
    }
    return 0;
}

int32_t EnumerationNumber(Enumeration table, const std::string& text)
{
    for (const EnumerationText& entry : table)
        if (text == entry.text) return entry.number;
    return -1;
}

void ReadMember(const nlohmann::json& object, const char* name, Member<int32_t>& member)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_number();
    if (member.present) member.value = SaturatedInt32(*found);
}

void ReadMember(const nlohmann::json& object, const char* name, Member<double>& member)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_number();
    if (member.present) member.value = found->get<double>();
}

void ReadMember(const nlohmann::json& object, const char* name, Member<bool>& member)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_boolean();
    if (member.present) member.value = found->get<bool>();
}

void ReadMember(const nlohmann::json& object, const char* name, Member<std::string>& member)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_string();
    if (member.present) member.value = found->get<std::string>();
}

void ReadMember(const nlohmann::json& object, const char* name, Member<std::map<std::string, nlohmann::json>>& member)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_object();
    if (!member.present) return;
    // Cleared only after the type test, so a mistyped member keeps the old map; without clearing,
    // emplace would keep old values for repeated keys.
    member.value.clear();
    for (const auto& [key, value] : found->items()) member.value.emplace(key, value);
}

void ReadEnumeration(const nlohmann::json& object, const char* name, Member<int32_t>& member, Enumeration table)
{
    const nlohmann::json* found = FindMember(object, name);
    member.present = found && found->is_string();
    // An unknown text gives -1 with present true, which differs from a missing member, whose value
    // is left alone.
    if (member.present) member.value = EnumerationNumber(table, found->get_ref<const std::string&>());
}

}  // namespace Halcyon
