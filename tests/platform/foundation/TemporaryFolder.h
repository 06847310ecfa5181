// A fresh folder in the temporary folder ($TMPDIR, else /tmp) for one test, removed with all in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Makes a uniquely named folder on construction and deletes it with its contents on destruction,
// so an instance must outlive whatever uses its path. Tests build paths with file(), then pass
// them to the static write() and contents(), which work on any path.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zenithara-test-XXXXXX").string();
        // mkdtemp() replaces the X's in place, so it needs a writable buffer, which then holds the
        // real name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~TemporaryFolder()
    {
        // The overload with an error code keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path)) out.push_back(entry.path().filename());
        return out;
    }
    static std::string contents(const std::string& file)
    {
        // A file that cannot be opened reads as empty.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& file, const std::string& text)
    {
        // Replaces existing contents; the temporary stream closes the file before the call
        // returns.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string path;
};
