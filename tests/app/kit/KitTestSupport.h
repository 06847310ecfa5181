// What the kit's tests share: one Qt application on the offscreen platform, a theme that is put
// back after each test, and a temporary folder.
#pragma once

#include "AppTheme.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kittest {

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "test_ZenitharaKit";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's own globals may already be gone when the program's statics are.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// A fresh folder below the test home, removed afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("zenithara-kit-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    // Makes an empty file (and its folders) and returns its path.
    static std::filesystem::path Touch(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::fclose(std::fopen(path.c_str(), "wb"));
        return path;
    }
    std::string file(const std::string& relative, const std::string& content = "x") const
    {
        const auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        FILE* out = std::fopen(full.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
        return full.string();
    }

private:
    std::filesystem::path path_;
};

class ThemedTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
    void TearDown() override { kit::AppTheme::setAppTheme(kit::AppTheme::kDefault); }
};

}  // namespace kittest
