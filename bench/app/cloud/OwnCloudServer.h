// The cloud benchmarks' programs: each starts an object server of its own (scripts/cloud-server on
// free loopback ports, its state in a temporary folder), runs the benchmarks named on the command
// line against it, and removes the server at the end (the temporary folders go when the program
// ends).
#pragma once

#include "CloudServer.h"

#include <CloudLog.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace cloudbench {

inline int RunOnOwnServer(const char* program, int argc, char** argv)
{
    const std::string state = cloudtest::temporaryStore("cloud-server");
    setenv("ZENITHARA_CLOUD_STATE", state.c_str(), 1);
    setenv("ZENITHARA_CLOUD_PORT", "0", 1);
    setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
    if (!cloudtest::serverCommand("start")) {
        std::fprintf(stderr, "%s: the object server did not start (scripts/cloud-server)\n", program);
        return 1;
    }
    app::SetCloudLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        status = 1;
    }
    benchmark::Shutdown();
    cloud::Client::reset();
    cloudtest::serverCommand("remove");
    return status;
}

}  // namespace cloudbench
