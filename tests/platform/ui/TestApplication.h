// The interface layer tests' one Qt application, on Qt's offscreen platform, made on first use.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace uitest {

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's own globals may already be gone when the program's statics are.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// A first base of fixtures whose members are widgets: the application exists before them.
struct ApplicationFirst {
    ApplicationFirst() { TestApplication(); }
};

}  // namespace uitest
