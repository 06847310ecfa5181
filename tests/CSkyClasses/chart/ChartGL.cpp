#include "ChartGL.h"

#include "HeadlessSurface.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace chartgl {

namespace {
std::unique_ptr<pgl::HeadlessSurface> CreateSurface()
{
    // Mesa skips compiling a source it has cached on disk and then leaves the info log empty;
    // the tests read compile logs, so every shader is compiled afresh.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return pgl::HeadlessSurface::create(kSurfaceSize, kSurfaceSize);
}
}  // namespace

bool MakeCurrent()
{
    static std::unique_ptr<pgl::HeadlessSurface> surface = CreateSurface();
    if (!surface || !surface->makeCurrent()) return false;
    glViewport(0, 0, kSurfaceSize, kSurfaceSize);
    return true;
}

std::string SourceShaderFolder() { return std::string(ZENITHARA_SOURCE_DIR) + "/resources/Shaders"; }

std::string ScratchFolder(const std::string& name)
{
    // CTest runs tests side by side, in processes of their own: every case gets its own parent
    // folder, so that one case emptying a folder never pulls files from under another.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() : "shared";
    auto folder = std::filesystem::temp_directory_path() / "zenithara-chart-tests" / owner / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace chartgl
