// Gives each test process its own home folder. CTest runs a program's suites (or single cases) as
// processes of their own, many at a time, and the program's settings are merged from disk on every
// save: processes that shared one ZENITHARA_HOME read each other's choices (night vision, the
// chart's place and time). Before anything reads it, a ZENITHARA_HOME given to the process becomes a folder of it
// named after the process, removed again when the process ends normally.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// A plain buffer: a static std::string would be destroyed before the removal below runs.
char ownHome[4096];

__attribute__((constructor(101))) void takeOwnHome()
{
    const char* shared = std::getenv("ZENITHARA_HOME");
    if (!shared || !*shared) return;
    std::string home = std::string(shared) + "/process-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::remove_all(home, error);  // left by a process of the same number that crashed
    std::filesystem::create_directories(home, error);
    if (home.size() >= sizeof ownHome) return;
    setenv("ZENITHARA_HOME", home.c_str(), 1);
    home.copy(ownHome, home.size());
}

__attribute__((destructor(101))) void dropOwnHome()
{
    if (!ownHome[0]) return;
    std::error_code error;
    std::filesystem::remove_all(ownHome, error);
}

}  // namespace
