// The rounds of a comparison: its engine and peer sides registered as pairs of benchmarks, round
// after round, the side that runs first alternating, so that both sides of a round see the same
// load on a shared machine and neither always runs warm. Names are "<comparison>/<side>/<round>";
// compare.py takes each round's ratio. PEER_ROUNDS in the environment sets the rounds (5).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

inline int PeerRounds()
{
    const char* text = std::getenv("PEER_ROUNDS");
    const int rounds = text ? std::atoi(text) : 5;
    return rounds > 0 ? rounds : 5;
}

using PeerSide = std::function<void(benchmark::State&)>;

// A null peer registers the engine's side alone (its peer runs out of process, in peers.mjs).
inline bool RegisterPeerRounds(const std::string& comparison, const std::string& peer, PeerSide engine, PeerSide other,
                               benchmark::TimeUnit unit = benchmark::kMicrosecond)
{
    for (int round = 0; round < PeerRounds(); round++) {
        const std::string suffix = "/" + std::to_string(round);
        auto engineFirst = [&] {
            benchmark::RegisterBenchmark((comparison + "/zenithara" + suffix).c_str(), engine)->Unit(unit);
        };
        auto peerNext = [&] {
            if (other) benchmark::RegisterBenchmark((comparison + "/" + peer + suffix).c_str(), other)->Unit(unit);
        };
        if (round % 2 == 0) {
            engineFirst();
            peerNext();
        } else {
            peerNext();
            engineFirst();
        }
    }
    return true;
}
