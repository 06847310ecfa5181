// Saved settings of the main chart screen: a cloud record made from the current settings, a
// record's text read back into the chart, and a record shown in view-settings mode. The text
// passes through a temporary ".skyset" file, which is removed afterwards.
#include "ZenitharaAppDelegate.h"

#include "Client.h"
#include "RunLoop.h"
#include "Settings.h"
#include "User.h"
#include "UserProfile.h"
#include "Utility.h"

#include <cstdio>
#include <filesystem>

namespace app {

namespace {

constexpr int32_t kSavedSettingsRevision = 3;
constexpr double kColorSchemeDelay = 0.5;

// A file that is already gone is no error: remove() then returns false with the error code clear,
// and nothing is printed. The error_code form also keeps a failed removal from throwing.
void RemoveTemporaryFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::remove(path, error) && error)
        std::fprintf(stderr, "Error removing file at path: %s\n", path.c_str());
}

}  // namespace

// The callback tells generateDefaultName whether a candidate is already the title of one of the
// profile's records, and the name that comes back goes on to the method below. Null settings give
// no record.
std::shared_ptr<UserSavedSettingsListEntry> ZenitharaAppDelegate::createSavedSettings(UserProfile& profile,
                                                                                      Settings* settings)
{
    if (!settings) return nullptr;
    const UserProfile::List& taken = profile.settingsFiles();
    const std::string name = settings->generateDefaultName([&taken](const std::string& candidate) {
        // Records of another type fail the cast and are passed over, so their names don't count as
        // taken.
        for (const UserProfile::Ptr& record : taken)
            if (auto entry = std::dynamic_pointer_cast<SavedSettingsListEntry>(record))
                if (entry->title() == candidate) return true;
        return false;
    });
    return createSavedSettingsWithSettings_andName(*settings, name);
}

std::shared_ptr<UserSavedSettingsListEntry> ZenitharaAppDelegate::createSavedSettingsWithSettings_andName(
    Settings& settings, const std::string& name)
{
    // The settings object belongs to the caller, so its own name and description are put back
    // right after the save, whether or not it succeeded. Only the file carries the new ones.
    const std::string keptName = settings.savedSettingsName;
    const std::string keptDescription = settings.savedSettingsDescription;
    const std::string description = settings.generateDefaultDescription();
    settings.savedSettingsName = name;
    settings.savedSettingsDescription = description;
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    const bool saved = settings.saveToPath(path);
    settings.savedSettingsName = keptName;
    settings.savedSettingsDescription = keptDescription;
    // The text is read only after a successful save, and the file is removed before the result is
    // looked at, so the failure path leaves none behind either.
    const std::optional<std::string> text = saved ? kit::Utility::readStringFromPath(path) : std::nullopt;
    RemoveTemporaryFile(path);
    if (!text) return nullptr;

    // The class is registered before an object is asked for by its class name. If what comes back
    // isn't this type, the cast gives null and no record is made.
    UserSavedSettingsListEntry::registerRecordClass();
    auto record = std::dynamic_pointer_cast<UserSavedSettingsListEntry>(
        ZNPFObject::object(UserSavedSettingsListEntry::kClassName));
    if (!record) return nullptr;
    // With nobody signed in, the record is still made, just without a user pointer.
    if (cloud::User::Ptr user = cloud::Client::shared().currentUser()) record->setPointer("user", user);
    record->setTitle(name);
    record->setFileDescription(description);
    record->setSkysetData(*text);
    record->setRevision(kSavedSettingsRevision);
    // Ordered with the user's other saved settings (the profile places it at the end).
    record->setSortOrder(0);
    return record;
}

// Takes a function instead of a pointer because the settings are asked for twice: now, and again
// after the delay, when the earlier pointer may no longer hold.
void ZenitharaAppDelegate::applySettings(const std::shared_ptr<SavedSettingsListEntry>& record,
                                         const std::function<Settings*()>& settingsOf)
{
    Settings* settings = settingsOf ? settingsOf() : nullptr;
    if (!record || !settings) return;
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    if (!kit::Utility::writeString_toPath(record->skysetData(), path)) return;
    settings->readFromPath(path);
    RemoveTemporaryFile(path);
    // The lambda keeps its own copy of settingsOf, since this call has long returned when it runs.
    // Null at that point means there is nothing left to recolour.
    fnd::RunLoop::main().performAfter(kColorSchemeDelay, nullptr, "adjustColorScheme", [settingsOf] {
        if (Settings* current = settingsOf()) current->setColorStyle(current->colorStyle);
    });
}

void ZenitharaAppDelegate::showSettings_parent(const std::shared_ptr<SavedSettingsListEntry>& record, QWidget* parent)
{
    if (!record) return;
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    if (kit::Utility::writeString_toPath(record->skysetData(), path)) {
        if (parent)
            showSettingsAtPath_parent_title(path, parent, record->title());
        else
            showSettingsAtPath(path, record->title());
    }
    // The file goes as soon as the show call returns, so that call must have finished reading it
    // by then.
    RemoveTemporaryFile(path);
}

}  // namespace app
