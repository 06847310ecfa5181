// A test that needs something from outside its program (a peer program such as indiserver or
// solve-field, the object server, a display or a headless OpenGL surface, built sky data, a voice,
// a locale, a table of a benchmark peer) calls SKIP_MISSING_PEER() in place of GTEST_SKIP() when
// it is missing, with a message naming it:
//
//     if (!server.running) SKIP_MISSING_PEER() << "indiserver is not installed";
//
// On a developer's machine the test is skipped. Where the environment variable
// ZENITHARA_REQUIRE_PEERS is set (not empty and not "0"; CI sets it) the test fails instead, with
// the message, so that a run on a machine where an install step was lost does not pass with those
// tests left out.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace missingpeer {

inline bool Required()
{
    const char* value = std::getenv("ZENITHARA_REQUIRE_PEERS");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace missingpeer

// Like GTEST_SKIP(), a statement that returns from the function it is in; takes a message with <<.
#define SKIP_MISSING_PEER()                                                            \
    return GTEST_MESSAGE_(                                                             \
        missingpeer::Required() ? "Missing, and ZENITHARA_REQUIRE_PEERS is set:" : "", \
        missingpeer::Required() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip)
