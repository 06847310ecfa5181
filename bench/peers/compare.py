#!/usr/bin/env python3
"""Runs the engine and its peers on the same inputs, each pinned to the same core, and prints the
ratio table: SQLite and ERFA run inside bench_Peers next to the engine; astronomy-engine and
satellite.js run in peers.mjs (node).

The rounds are paired: in each round both sides of a comparison run one after the other, the side
that runs first alternating from round to round (inside bench_Peers for SQLite and ERFA, see
PeerRounds.h; one bench_Peers run and one node run for the npm peers). Each round gives one ratio,
the engine's rate over the peer's, from two measurements taken under the same load; the table
gives the median and the lowest of those ratios, the median rates and the engine's best rate. The
goal counts as met when the median ratio reaches it (and the median rate its rate goal, if any).

usage: compare.py BUILD_DIR [--core N] [--rounds N] [--only NAME[,NAME...]]
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# comparison -> (peer, the engine's lead it must reach: its rate / the peer's rate)
GOALS = {
    "catalogue_number_in_memory": ("sqlite", 5.0),
    "catalogue_name_in_memory": ("sqlite", 5.0),
    "catalogue_prefix_in_memory": ("sqlite", 1.0),
    "catalogue_number_on_disk": ("sqlite", 5.0),
    "catalogue_name_on_disk": ("sqlite", 5.0),
    "catalogue_prefix_on_disk": ("sqlite", 1.0),
    "star_places": ("erfa", 1.0),
    # The chart's batched star pass against the per-object path it replaced; its goal is a rate:
    # 50 million stars per second on one core.
    "star_pass": ("per-star", 1.0),
    "solar_system_frame_1s_apart": ("astronomy-engine", 5.0),
    "solar_system_frame_independent": ("astronomy-engine", 10.0),
    "rise_set": ("astronomy-engine", 10.0),
    "rise_set_independent": ("astronomy-engine", 10.0),
    "sgp4_near_earth": ("satellite.js", 5.0),
    "sdp4_deep_space": ("satellite.js", 5.0),
    "satellite_catalogue_frame": ("satellite.js WASM", 3.0),
}
# comparison -> the engine's rate (items/s) it must reach as well, median over the rounds
RATE_GOALS = {"star_pass": 50e6}
IN_PROCESS = [name for name, (peer, _) in GOALS.items() if peer in ("sqlite", "erfa", "per-star")]
NODE = [name for name in GOALS if name not in IN_PROCESS]
# The spot comparisons: comparison -> (what the values are, their unit in seconds per value unit).
# Both sides write the same values for them (PEER_SPOT); the table is followed by the largest
# difference over the values both sides have.
SPOTS = {"rise_set_independent": ("event instants of the year (JD UT)", 86400.0)}
# Spot comparisons of directions: comparison -> (what they are, the bodies in the order written).
# The values are (right ascension, declination) pairs in degrees, body by body for each date; the
# largest angle between the two sides' directions follows the table, body by body.
DIRECTION_SPOTS = {"solar_system_frame_independent": (
    "apparent places of date",
    ["Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"])}
spot_values = {"zenithara": {}, "peer": {}}
# The star pass compares its places with ERFA's itself: the largest angles over the rounds.
star_erfa_spots = {}


def pinned(core):
    return ["taskset", "-c", str(core)] if core is not None else []


def run_engine(build, core, names, rounds):
    """{(comparison, side, round): items per second} of bench_Peers' benchmarks of the names."""
    exe = os.path.join(build, "bench", "peers", "bench_Peers")
    pattern = "^(" + "|".join(names) + ")/"
    handle, spot = tempfile.mkstemp(suffix=".json")
    os.close(handle)
    env = dict(os.environ, PEER_ROUNDS=str(rounds), PEER_SPOT=spot)
    try:
        out = subprocess.run(pinned(core) + [exe, "--benchmark_format=json", "--benchmark_min_time=0.3",
                                             "--benchmark_filter=" + pattern],
                             check=True, capture_output=True, text=True, env=env).stdout
        with open(spot) as lines:
            for line in lines:
                result = json.loads(line)
                spot_values["zenithara"][result["name"]] = result["spot"]
    finally:
        os.unlink(spot)
    rates = {}
    for bench in json.loads(out)["benchmarks"]:
        parts = bench["name"].split("/")
        if len(parts) < 3 or "error_occurred" in bench or "items_per_second" not in bench:
            continue
        name, side, round_ = parts[0], parts[1], int(parts[2])
        for counter in ("erfa_largest_arcsec", "erfa_unbent_largest_arcsec"):
            if counter in bench:
                star_erfa_spots[counter] = max(star_erfa_spots.get(counter, 0.0), bench[counter])
        rates[(name, "zenithara" if side == "zenithara" else GOALS[name][0], round_)] = bench["items_per_second"]
    return rates


def run_node_peers(core, round_, names):
    env = dict(os.environ, PEER_ROUNDS="1", PEER_SPOT="1")
    out = subprocess.run(pinned(core) + ["node", os.path.join(HERE, "peers.mjs")] + names, check=True,
                         capture_output=True, text=True, env=env).stdout
    rates = {}
    for line in out.splitlines():
        result = json.loads(line)
        if "spot" in result:
            spot_values["peer"][result["name"]] = result["spot"]
        else:
            rates[(result["name"], GOALS[result["name"]][0], round_)] = result["items_per_second"]
    return rates


def print_spot_comparisons():
    if star_erfa_spots:
        print(f"star_pass: largest difference to ERFA {star_erfa_spots.get('erfa_largest_arcsec', 0):.3g}\" "
              f"(eraAtciq), {star_erfa_spots.get('erfa_unbent_largest_arcsec', 0):.3g}\" without the Sun's "
              "bending of the light, over 100,000 stars")
    for name, (what, seconds) in SPOTS.items():
        mine, theirs = spot_values["zenithara"].get(name), spot_values["peer"].get(name)
        if not mine or not theirs or len(mine) != len(theirs):
            continue
        pairs = [(a, b) for a, b in zip(mine, theirs) if a is not None and b is not None]
        if not pairs:
            continue
        largest = max(abs(a - b) for a, b in pairs) * seconds
        print(f"{name}: largest difference to {GOALS[name][0]} {largest:.3g} s over {len(pairs)} {what}; "
              f"{sum(a is None for a in mine)} engine and {sum(b is None for b in theirs)} peer values without one")


def angle_between(ra1, dec1, ra2, dec2):
    """Degrees between two directions given in degrees (haversine form, exact for small angles)."""
    ra1, dec1, ra2, dec2 = map(math.radians, (ra1, dec1, ra2, dec2))
    h = math.sin((dec2 - dec1) / 2) ** 2 + math.cos(dec1) * math.cos(dec2) * math.sin((ra2 - ra1) / 2) ** 2
    return math.degrees(2 * math.asin(min(1.0, math.sqrt(h))))


def print_direction_spot_comparisons():
    for name, (what, bodies) in DIRECTION_SPOTS.items():
        mine, theirs = spot_values["zenithara"].get(name), spot_values["peer"].get(name)
        if not mine or not theirs or len(mine) != len(theirs):
            continue
        largest = [0.0] * len(bodies)
        for k in range(0, len(mine), 2):
            body = (k // 2) % len(bodies)
            angle = angle_between(mine[k], mine[k + 1], theirs[k], theirs[k + 1]) * 3600.0
            largest[body] = max(largest[body], angle)
        worst = max(range(len(bodies)), key=lambda b: largest[b])
        print(f"{name}: largest difference to {GOALS[name][0]} {largest[worst]:.3g}\" ({bodies[worst]}) over "
              f"{len(mine) // 2 // len(bodies)} dates' {what}; by body: "
              + ", ".join(f"{body} {angle:.3g}\"" for body, angle in zip(bodies, largest)))


# Plate solving: bench_PlateSolve's paired rounds over the survey frames against solve-field, both
# hinted with the same field width and centre; each frame of each round gives one ratio.
PLATE_SOLVE_GOAL = 10.0


def plate_solve_row(build, core, rounds):
    exe = os.path.join(build, "bench", "CSkyClasses", "imaging", "bench_PlateSolve")
    name, peer = "plate_solve_survey_frames", "solve-field"
    if not os.path.exists(exe):
        print(f"{name:31} {peer:17} no result")
        return
    env = dict(os.environ, PEER_ROUNDS=str(rounds))
    out = subprocess.run(pinned(core) + [exe, "--benchmark_format=json",
                                         "--benchmark_filter=^BM_PairedSurveySolves"],
                         capture_output=True, text=True, env=env).stdout
    benches = json.loads(out).get("benchmarks", []) if out else []
    counters = benches[0] if benches else {}
    if "ratio_median" not in counters:
        print(f"{name:31} {peer:17} {'peer not installed (scripts/install-deps)' if benches else 'no result'}")
        return
    mine, best, theirs = 1 / counters["ours_median_s"], 1 / counters["ours_min_s"], 1 / counters["peer_median_s"]
    median, lowest = counters["ratio_median"], counters["ratio_lowest"]
    print(f"{name:31} {peer:17} {mine:11.4g} {best:11.4g} {theirs:11.4g} {median:6.2f}x {lowest:6.2f}x "
          f"{PLATE_SOLVE_GOAL:5.1f}x  {'yes' if median >= PLATE_SOLVE_GOAL else 'NO'}  "
          f"(frames/s; ratios per frame over {int(counters['frames_compared'])} frames"
          + (f"; {counters['mallocs_per_frame']:.4g} heap allocations a frame after the first round"
             if "mallocs_per_frame" in counters else "") + ")")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--core", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", help="comma-separated comparisons to run (default: all of them)")
    args = parser.parse_args()
    only = set(args.only.split(",")) if args.only else set(GOALS)
    unknown = only - set(GOALS)
    if unknown:
        parser.error("no such comparison: " + ", ".join(sorted(unknown)))
    in_process = [name for name in IN_PROCESS if name in only]
    node = [name for name in NODE if name in only]

    rates = run_engine(args.build, args.core, in_process, args.rounds) if in_process else {}
    have_node = os.path.isdir(os.path.join(HERE, "node_modules"))
    if have_node and node:
        for r in range(args.rounds):
            engine = lambda: rates.update(
                {(n, s, r): v for (n, s, _), v in run_engine(args.build, args.core, node, 1).items()})
            peer = lambda: rates.update(run_node_peers(args.core, r, node))
            for side in ((engine, peer) if r % 2 == 0 else (peer, engine)):
                side()

    print(f"\nEngine against its peers (core {args.core}, {args.rounds} paired rounds, engine and peer "
          "alternating; rates are items/s, medians over the rounds)")
    print(f"{'comparison':31} {'peer':17} {'engine':>11} {'best':>11} {'peer rate':>11} {'median':>7} "
          f"{'lowest':>7} {'goal':>6}  met")
    for name, (peer, goal) in GOALS.items():
        if name not in only:
            continue
        pairs = [(rates[(name, "zenithara", r)], rates[(name, peer, r)]) for r in range(args.rounds)
                 if (name, "zenithara", r) in rates and (name, peer, r) in rates]
        if not pairs:
            note = "peer not installed (scripts/install-deps)" if name in NODE and not have_node else "no result"
            print(f"{name:31} {peer:17} {note}")
            continue
        ratios = [mine / theirs for mine, theirs in pairs]
        median = statistics.median(ratios)
        mine = statistics.median(p[0] for p in pairs)
        theirs = statistics.median(p[1] for p in pairs)
        best = max(p[0] for p in pairs)
        met = median >= goal and mine >= RATE_GOALS.get(name, 0)
        rate_goal = f" and {RATE_GOALS[name]:.3g}/s" if name in RATE_GOALS else ""
        print(f"{name:31} {peer:17} {mine:11.4g} {best:11.4g} {theirs:11.4g} {median:6.2f}x {min(ratios):6.2f}x "
              f"{goal:5.1f}x{rate_goal}  {'yes' if met else 'NO'}")
    print_spot_comparisons()
    print_direction_spot_comparisons()
    if not args.only:
        plate_solve_row(args.build, args.core, args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
