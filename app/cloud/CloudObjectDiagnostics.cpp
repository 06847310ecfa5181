/*
 * Builds the name of a record for log lines from its class, title and identifier, replacing the
 * identifier with a local description while the record has none.
 */
#include "CloudObjectDiagnostics.h"

#include "CloudLog.h"

namespace app {

std::string CloudObjectDiagnostics::logName(const cloud::Object& object)
{
    std::string title;
    if (object.isDataAvailable()) {
        // The title is read only when data is available and used only if it is a string; otherwise
        // the label is the identifier alone.
        nlohmann::json t = object.objectForKey("title");
        if (t.is_string()) title = t.get<std::string>();
    }
    std::string id = object.objectId();
    if (onlyExistsLocally(object)) {
        // With no title and the uuid "ab12", a record of class "Note" becomes "Note local ab12".
        nlohmann::json uuid = object.isDataAvailable() ? object.objectForKey("uuid") : nlohmann::json();
        if (!object.isDataAvailable())
            id = "local only - data unavailable";
        else if (uuid.is_string() && !uuid.get<std::string>().empty())
            id = FormatCloudText("local %@", {uuid.get<std::string>()});
        else
            id = "local only";
    }
    std::string label = title.empty() ? id : FormatCloudText("'%@' (%@)", {title, id});
    return FormatCloudText("%@ %@", {object.parseClassName(), label});
}

}  // namespace app
