/*
 * Finds the title and image for a toolbar tag by a linear search of a fixed table, with tag 109
 * answered separately because its row depends on the caller's flag.
 */
#include "ToolbarTags.h"

namespace app {

const ToolbarTag* FindToolbarTag(int tag, bool hasCompass)
{
    // Static storage keeps the returned pointers valid after the call, so callers neither copy nor
    // free a row.
    static const ToolbarTag tags[] = {
        {100, "Main Menu", "v7-Menu"},
        {101, "Search", "v7-Search"},
        {102, "Info", "v7-Info"},
        {103, "Settings", "v7-Preferences"},
        {104, "Time Flow", "v7-Time"},
        {105, "Scope Control", "v7-Telescope"},
        {106, "Help", "v7-Help"},
        {107, "Saved Settings", "SavedSettingsIcon.png"},
        {111, "Night Vision", "v7-Night-vision"},
        {112, "Calendar", "v7-Calendar"},
        {113, "Center", "v7-Center"},
        {114, "Orbit", "v7-Orbit"},
        {117, "Share", "Share.png"},
        {118, "Tonight", "v7-Tonight"},
        {119, "Observe Menu", "v7-Observe"},
        {120, "Selection", "v7-Select-solid"},
        {126, "Focuser", "Focuser.png"},
        {127, "Halcyon Camera", "halcyon-camera"},
        {128, "Gallery", "photo.on.rectangle.angled"},
        {130, "Camera Control", "Camera-WiFi"},
    };
    static const ToolbarTag compass{109, "Compass", "v7-Compass"};
    static const ToolbarTag gyroscope{109, "Gyroscope", "Gyroscope.png"};
    // Tag 109 is absent from the table above, so it must be answered before the search.
    if (tag == 109) return hasCompass ? &compass : &gyroscope;
    for (const ToolbarTag& t : tags)
        if (t.tag == tag) return &t;
    // The numbering has gaps, 110 for example, so callers must test for null.
    return nullptr;
}

}  // namespace app
