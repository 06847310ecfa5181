/*
 * Builds, reads and writes the headers of a command. Outgoing headers start from a command id and
 * leave through toJson; incoming ones enter through fromJson, which hands the members to the
 * inherited readHeaders. The type is a number in memory and text in JSON.
 */
#include "CommandHeaders.h"

#include "HalcyonVocabulary.h"
#include "RecordReading.h"

namespace Halcyon {

namespace {

const char* MessageTypeText(int32_t type)
{
    switch (type) {
    case HalcyonCommandType: return "Command";
    case HalcyonNotificationType: return "Notification";
    case HalcyonResponseType: return "Response";
    default: return "UNKNOWN";
    }
}

}  // namespace

CommandHeaders::CommandHeaders(int commandId, int32_t sequence, const std::string& sender, int32_t messageType)
{
    HalcyonCommandNames(commandId, destination.value, command.value);
    sequenceId.value = sequence;
    source.value = sender;
    type.value = messageType;
    // The flags are set by hand because the values were assigned directly. An id outside the
    // command table therefore still passes hasRequiredFields, with empty names.
    command.present = destination.present = sequenceId.present = source.present = type.present = true;
    filled = true;
}

bool CommandHeaders::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool CommandHeaders::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (value.is_object()) readHeaders(value);
    return true;
}

bool CommandHeaders::hasRequiredFields() const
{
    return filled && command.present && destination.present && sequenceId.present && source.present && type.present;
}

nlohmann::json CommandHeaders::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    if (command.present) object["Command"] = command.value;
    if (destination.present) object["Destination"] = destination.value;
    if (sequenceId.present) object["SequenceID"] = sequenceId.value;
    if (source.present) object["Source"] = source.value;
    // A type of -1, read from an unknown text, is written as "UNKNOWN", so the received text is
    // not kept.
    if (type.present) object["Type"] = MessageTypeText(type.value);
    return object;
}

}  // namespace Halcyon
