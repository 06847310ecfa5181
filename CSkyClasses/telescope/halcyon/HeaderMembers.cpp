/*
 * Reads the headers shared by messages, turning the type's text into its number.
 */
#include "HeaderMembers.h"

#include "HalcyonVocabulary.h"
#include "RecordReading.h"

namespace Halcyon {

void HeaderMembers::readHeaders(const nlohmann::json& object)
{
    ReadMember(object, "Command", command);
    ReadMember(object, "Destination", destination);
    ReadMember(object, "SequenceID", sequenceId);
    ReadMember(object, "Source", source);
    // Goes through a temporary because the member holds a number; an unknown text stays present,
    // as -1.
    Member<std::string> typeText;
    ReadMember(object, "Type", typeText);
    type.present = typeText.present;
    if (type.present) type.value = HalcyonMessageTypeNumber(typeText.value);
}

}  // namespace Halcyon
