/*
 * Reads the list of stacked images from given JSON or the latest cached message, along with the
 * shared error members.
 */
#include "ImageServerGetAvailableStackedMastersResponsePayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool ImageServerGetAvailableStackedMastersResponsePayload::parseText(const std::string& text)
{
    return ParseRecordText(*this, text);
}

bool ImageServerGetAvailableStackedMastersResponsePayload::fromJson(const nlohmann::json& value)
{
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    ReadMember(value, "AvailableStackedMasters", availableStackedMasters);
    return true;
}

bool ImageServerGetAvailableStackedMastersResponsePayload::hasRequiredFields() const
{
    // Tests only that the member was present, not how many images it holds.
    return filled && availableStackedMasters.present;
}

bool ImageServerGetAvailableStackedMastersResponsePayload::loadLatest()
{
    // On a cache hit the base class calls fromJson above.
    return loadLatestOf("ImageServer", "GetAvailableStackedMasters");
}

}  // namespace Halcyon
