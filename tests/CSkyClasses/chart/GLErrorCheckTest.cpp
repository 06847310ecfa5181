/*
 * Provokes OpenGL errors with invalid glEnable calls and reads back what the checker writes to
 * stderr. One test covers the limit on reports, the other the form and length of the label. The
 * limit depends on a count kept for the whole process, so that scenario runs in a child process
 * and gives its verdict as an exit code.
 */
#include "ChartGL.h"
#include "GLErrorCheck.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Counts occurrences; the search resumes one character after each hit, so overlapping ones count
// too.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Runs in a child process of its own, so that the process-wide report count starts at 0.
int ReportTwoHundredAndOneErrors()
{
    if (!chartgl::MakeCurrent()) return 10;
    ::testing::internal::CaptureStderr();
    int codes = 0;
    for (int i = 1; i <= 201; ++i) {
        glEnable(0xFFFF);  // an invalid enum: one error per call
        char label[32];
        snprintf(label, sizeof label, "checkpoint %d", i);
        // The error code is still returned on the 201st call, when nothing more is printed.
        if (CheckForOpenGLError(label) == GL_INVALID_ENUM) ++codes;
    }
    int none = CheckForOpenGLError("clean");
    std::string log = ::testing::internal::GetCapturedStderr();
    if (codes != 201 || none != 0) return 11;
    if (Count(log, ": OpenGL error = 0x500, invalid enumerant\n") != 200) return 12;
    if (log.find("checkpoint 200: OpenGL error") == std::string::npos) return 13;
    if (log.find("checkpoint 201") != std::string::npos) return 14;
    const std::string notice = "CheckForOpenGLError has reported 200 errors.  No more errors will be reported.";
    // The notice must be the very end of the log, with no line feed after it.
    if (log.size() < notice.size() || log.compare(log.size() - notice.size(), notice.size(), notice)) return 15;
    return 0;
}

TEST(CheckForOpenGLError, FallsSilentAfterTwoHundredReports)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Codes 10 to 15 each name the step that failed.
    EXPECT_EXIT(std::exit(ReportTwoHundredAndOneErrors()), ::testing::ExitedWithCode(0), "");
}

TEST(CheckForOpenGLError, LabelsNameFileFunctionAndLine)
{
    ASSERT_TRUE(chartgl::MakeCurrent());
    EXPECT_EQ(CheckForOpenGLErrorAt("after glEnable", "/src/CSkyClasses/CShadow.cpp", "draw", 42), 0);
    std::string longMessage(2000, 'm');
    ::testing::internal::CaptureStderr();
    glEnable(0xFFFF);
    EXPECT_EQ(CheckForOpenGLErrorAt("after glEnable", "/src/CSkyClasses/CShadow.cpp", "draw", 42), GL_INVALID_ENUM);
    glEnable(0xFFFF);
    CheckForOpenGLErrorAt(longMessage.c_str(), "NoFolder.cpp", "f", 7);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("CShadow.cpp::draw:42 after glEnable: OpenGL error = 0x500, invalid "
                       "enumerant\n"),
              0u)
        << log;
    size_t second = log.find("NoFolder.cpp::f:7 m");
    ASSERT_NE(second, std::string::npos);
    // The label is cut to 1023 characters: the 18 of "NoFolder.cpp::f:7 " and 1005 of the 2000
    // letters.
    EXPECT_EQ(log.find(": OpenGL error", second) - second, 1023u);
}

}  // namespace
