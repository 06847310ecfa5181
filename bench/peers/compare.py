#!/usr/bin/env python3
"""Runs the engine and its peers on the same inputs, each pinned to the same core, and prints the
ratio table: SQLite and ERFA run inside bench_Peers next to the engine; astronomy-engine and satellite.js
run in peers.mjs (node). Both sides run in turn, twice, and each keeps its best rate, so the ratio
holds on a machine shared with other work even when the absolute rates do not.

usage: compare.py BUILD_DIR [--core N] [--rounds N]
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# comparison -> (peer, the engine's lead it must reach: its rate / the peer's rate)
GOALS = {
    "catalogue_number_in_memory": ("sqlite", 1.0),
    "catalogue_name_in_memory": ("sqlite", 1.0),
    "catalogue_prefix_in_memory": ("sqlite", 1.0),
    "catalogue_number_on_disk": ("sqlite", 1.0),
    "catalogue_name_on_disk": ("sqlite", 1.0),
    "catalogue_prefix_on_disk": ("sqlite", 1.0),
    "star_places": ("erfa", 1.0),
    "solar_system_frame": ("astronomy-engine", 5.0),
    "sgp4_near_earth": ("satellite.js", 3.0),
    "sdp4_deep_space": ("satellite.js", 3.0),
}


def pinned(core):
    return ["taskset", "-c", str(core)] if core is not None else []


def run_engine(build, core, rates):
    exe = os.path.join(build, "bench", "peers", "bench_Peers")
    out = subprocess.run(pinned(core) + [exe, "--benchmark_format=json", "--benchmark_min_time=0.3"],
                         check=True, capture_output=True, text=True).stdout
    for bench in json.loads(out)["benchmarks"]:
        # ".../<comparison>/<side>": the last two parts of the benchmark's name.
        parts = bench["name"].split("/")
        if len(parts) < 2:
            continue
        name, side = parts[-2], parts[-1]
        if "error_occurred" in bench or "items_per_second" not in bench:
            continue
        key = (name, "zenithara" if side == "zenithara" else side)
        rates[key] = max(rates.get(key, 0.0), bench["items_per_second"])


def run_node_peers(core, rates):
    if not os.path.isdir(os.path.join(HERE, "node_modules")):
        return False
    out = subprocess.run(pinned(core) + ["node", os.path.join(HERE, "peers.mjs")], check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        result = json.loads(line)
        peer = GOALS[result["name"]][0]
        key = (result["name"], peer)
        rates[key] = max(rates.get(key, 0.0), result["items_per_second"])
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--core", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    rates = {}
    have_node = True
    for _ in range(args.rounds):
        run_engine(args.build, args.core, rates)
        have_node = run_node_peers(args.core, rates) and have_node

    print(f"\nEngine against its peers (core {args.core}, best of {args.rounds} rounds; rates are items/s)")
    print(f"{'comparison':30} {'peer':17} {'engine':>12} {'peer rate':>12} {'ratio':>7} {'goal':>6}  met")
    missed = 0
    for name, (peer, goal) in GOALS.items():
        mine, theirs = rates.get((name, "zenithara")), rates.get((name, peer))
        if not mine or not theirs:
            note = "peer not installed (scripts/install-deps)" if not have_node else "no result"
            print(f"{name:30} {peer:17} {note}")
            continue
        ratio = mine / theirs
        met = ratio >= goal
        missed += not met
        print(f"{name:30} {peer:17} {mine:12.4g} {theirs:12.4g} {ratio:6.2f}x {goal:5.1f}x  {'yes' if met else 'NO'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
