// Writes the seeds of the smart-telescope fuzz target into a folder: the messages of a session as
// the telescope sends them (mount, task-controller and focuser statuses, replies with and without
// an error) and a command of the client's, each written by the client's JSON writer.
// Usage: smart-telescope-seeds <folder>.
#include "halcyon/MountGotoRaDecCommandPayload.h"
#include "HalcyonClient.h"
#include "HalcyonJson.h"
#include "HalcyonVocabulary.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// Opens the file in binary mode, so the bytes on disk are exactly the writer's text, and replaces
// a file of that name. The folder must already exist, since fopen creates none; a failure to open
// returns false.
bool Write(const std::string& folder, const std::string& name, const nlohmann::json& message)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const std::string text = HalcyonJsonText(message);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

// The braced list of pairs, each led by a string, becomes a JSON object. Callers add the message's
// own keys with update().
nlohmann::json From(const char* source, const char* command, const char* type)
{
    return {{"Source", source}, {"Command", command}, {"Type", type}, {"Destination", "HalcyonMobileApp"}};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    nlohmann::json mount = From("Mount", "GetStatus", "Notification");
    mount.update({{"Ra", 1.25},
                  {"Dec", -0.1},
                  {"Alt", 0.7},
                  {"Azm", 3.1},
                  {"Enc0", 123.5},
                  {"Enc1", -45.25},
                  {"IsAligned", true},
                  {"IsGotoOver", true},
                  {"IsTracking", true},
                  {"NumRefs", 3},
                  {"Latitude", 0.9163},
                  {"Longitude", 0.2338},
                  {"Date", "15 12 2026"},
                  {"Time", "21:30:00"},
                  {"TimeZone", "Europe/Paris"},
                  {"BatteryLevel", "HIGH"},
                  {"ChargerStatus", "DISCHARGING"}});
    nlohmann::json task = From("TaskController", "GetStatus", "Notification");
    // StageStatus needs the double braces: a list of one pair makes a nested object, where single
    // braces would make an array of two strings.
    task.update({{"IsReady", true}, {"State", "IDLE"}, {"StageStatus", {{"Initialization", "COMPLETE"}}}});
    nlohmann::json focuser = From("Focuser", "GetStatus", "Notification");
    focuser.update({{"Position", 11500}, {"IsMoveDone", true}, {"CalibrationState", "COMPLETE"}});
    nlohmann::json limits = From("Focuser", "GetPositionLimits", "Response");
    limits.update({{"PositionMin", 0}, {"PositionMax", 40000}, {"ErrorCode", 0}, {"SequenceID", 17}});
    nlohmann::json refused = From("Mount", "GotoRaDec", "Response");
    refused.update({{"ErrorCode", -36}, {"ErrorMessage", "below the horizon"}, {"SequenceID", 18}});
    nlohmann::json gotoCommand = From("HalcyonMobileApp", "GotoRaDec", "Command");
    // update() replaces keys that exist, so Destination changes here from the app, as From() set
    // it, to the mount.
    gotoCommand.update({{"Destination", "Mount"}, {"Ra", 1.25}, {"Dec", -0.1}, {"SequenceID", 19}});
    // The && chain stops at the first seed that fails, leaving the later ones unwritten. The exit
    // code is then 1, while 2 means a wrong argument count.
    bool ok = Write(folder, "mount-status.json", mount) && Write(folder, "task-status.json", task) &&
              Write(folder, "focuser-status.json", focuser) && Write(folder, "focuser-limits.json", limits) &&
              Write(folder, "goto-refused.json", refused) && Write(folder, "goto-command.json", gotoCommand);
    return ok ? 0 : 1;
}
