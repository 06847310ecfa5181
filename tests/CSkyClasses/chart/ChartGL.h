// Test helpers of the chart's GL layer: one headless OpenGL ES surface for the whole test
// program (the program and object factories are process-wide, like the chart's context), and
// scratch folders.
#pragma once

#include <string>

namespace chartgl {

constexpr int kSurfaceSize = 64;

// Makes the shared 64 x 64 surface current (creating it on first use) and binds its framebuffer
// and viewport; false when no context can be made.
bool MakeCurrent();
// The shader folder of the source tree (resources/Shaders).
std::string SourceShaderFolder();
// A new empty folder below the system's temporary folder, private to the running test.
std::string ScratchFolder(const std::string& name);
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace chartgl
