/*
 * Reads the headers of a telescope message and looks up its device number and command id.
 */
#include "ResponseHeaders.h"

#include "HalcyonVocabulary.h"
#include "RecordReading.h"

namespace Halcyon {

bool ResponseHeaders::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool ResponseHeaders::fromJson(const nlohmann::json& value)
{
    filled = true;
    if (value.is_object()) readHeaders(value);
    return true;
}

bool ResponseHeaders::hasRequiredFields() const
{
    return filled && command.present && destination.present && source.present && type.present;
}

int ResponseHeaders::sourceNumber() const { return HalcyonDestinationNumber(source.value); }

// Only the values are used here, not their presence flags, so hasRequiredFields is the test to
// make before relying on the id.
int ResponseHeaders::commandId() const { return HalcyonCommandId(source.value, command.value); }

}  // namespace Halcyon
