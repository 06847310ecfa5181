/*
 * Works out the application's folders from environment variables and builds paths below them. The
 * three writable roots share Root, which also creates the folder. The bundle comes from the value
 * set at run time, then the environment, then the compiled-in folder; only that first value is
 * shared state, and a mutex guards it.
 */
#include "Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef ZENITHARA_RESOURCES_DIR
#define ZENITHARA_RESOURCES_DIR "resources"
#endif
#ifndef ZENITHARA_BUILD_DIR
#define ZENITHARA_BUILD_DIR "."
#endif

namespace fnd {

namespace {

std::mutex gBundleMutex;
std::string gBundle;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // Unset and empty variables look the same to callers, and both lead to the fallback.
    return value ? std::string(value) : std::string();
}

// $ZENITHARA_HOME/homeChild, else $xdgVariable/zenithara/xdgChild, else ~/fallback/zenithara/xdgChild.
std::string Root(const char* homeChild, const char* xdgVariable, const char* fallback, const char* xdgChild)
{
    std::string path;
    if (std::string home = Environment("ZENITHARA_HOME"); !home.empty()) {
        path = Paths::join(home, homeChild);
    } else {
        std::string base = Environment(xdgVariable);
        // XDG base-directory variables holding relative paths are ignored, as the XDG rules say.
        if (base.empty() || base.front() != '/') base = Paths::join(Environment("HOME"), fallback);
        path = Paths::join(base, "zenithara");
        if (*xdgChild) path = Paths::join(path, xdgChild);
    }
    std::error_code ignored;
    // A failure to create the folder is not reported here; the path is returned regardless and
    // shows up when the caller uses it.
    std::filesystem::create_directories(path, ignored);
    return path;
}

}  // namespace

std::string Paths::documentsDirectory() { return Root("Documents", "XDG_DATA_HOME", ".local/share", "Documents"); }

std::string Paths::cachesDirectory() { return Root("Caches", "XDG_CACHE_HOME", ".cache", ""); }

std::string Paths::preferencesDirectory() { return Root("Preferences", "XDG_CONFIG_HOME", ".config", ""); }

std::string Paths::bundleDirectory()
{
    {
        std::lock_guard lock(gBundleMutex);
        // Setting an empty path therefore lifts the override.
        if (!gBundle.empty()) return gBundle;
    }
    if (std::string bundle = Environment("ZENITHARA_BUNDLE"); !bundle.empty()) return bundle;
    return ZENITHARA_RESOURCES_DIR;
}

std::string Paths::bundleFilePath(std::string_view relative)
{
    const std::string bundle = bundleDirectory();
    const std::string inBundle = join(bundle, relative);
    std::error_code error;
    // The build folder is tried only while the bundle is the compiled-in one; with any other
    // bundle a missing file yields its path there.
    if (std::filesystem::exists(inBundle, error) || bundle != ZENITHARA_RESOURCES_DIR) return inBundle;
    const std::string built = join(ZENITHARA_BUILD_DIR, relative);
    return std::filesystem::exists(built, error) ? built : inBundle;
}

void Paths::setBundleDirectory(std::string path)
{
    std::lock_guard lock(gBundleMutex);
    gBundle = std::move(path);
}

bool Paths::isSafeFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    // The length 3 is given because a plain C string would end at the NUL and leave it out of the
    // set.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> Paths::childPath(const std::string& folder, std::string_view name)
{
    if (!isSafeFileName(name)) return std::nullopt;
    return join(folder, name);
}

std::string Paths::join(const std::string& parent, std::string_view child)
{
    // An empty parent returns the child unchanged, without a leading slash. Otherwise "a" and "a/"
    // both give "a/b" for "b".
    if (parent.empty()) return std::string(child);
    std::string path = parent;
    if (path.back() != '/') path += '/';
    path += child;
    return path;
}

}  // namespace fnd
