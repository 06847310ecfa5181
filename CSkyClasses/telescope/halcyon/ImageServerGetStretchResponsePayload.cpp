/*
 * Fills the GetStretch reply from message text or an already parsed value, and tells whether both
 * numbers arrived.
 */
#include "ImageServerGetStretchResponsePayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool ImageServerGetStretchResponsePayload::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool ImageServerGetStretchResponsePayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    // A value that is not an object still returns true and leaves both members, with their
    // presence flags, as they were.
    if (!value.is_object()) return true;
    ReadMember(value, "Background", background);
    ReadMember(value, "Strength", strength);
    return true;
}

bool ImageServerGetStretchResponsePayload::hasRequiredFields() const
{
    return filled && background.present && strength.present;
}

bool ImageServerGetStretchResponsePayload::loadLatest() { return loadLatestOf("ImageServer", "GetStretch"); }

}  // namespace Halcyon
