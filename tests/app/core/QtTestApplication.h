// The tests' one Qt application, made on first use: on the session's display when there is one,
// else on Qt's offscreen platform (where widgets work but OpenGL widgets do not).
#pragma once

#include "Application.h"

#include <cstdlib>

namespace appfixture {

inline ui::Application& QtTestApplication()
{
    static int argc = 1;
    static char name[] = "test_AppCore";
    static char* argv[] = {name, nullptr};
    if (!ui::Application::hasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's own globals may already be gone when the program's statics are.
    static ui::Application* application = new ui::Application(argc, argv);
    return *application;
}

}  // namespace appfixture
