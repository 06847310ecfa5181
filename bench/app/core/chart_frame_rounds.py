#!/usr/bin/env python3
"""Frames per second of the live chart (bench_ChartFrameRate) at rest and while panning, the chart
alone and in the chart screen, with the processor time per frame beside them.

With one program it runs that program --rounds times and prints the median and the lowest of each
figure. With --before naming a second program (an earlier build), the rounds are paired: in each
round both programs run one after the other, the one that runs first alternating from round to
round, and the table gives each side's median and the median and lowest ratio of after to before.
Every run is pinned to --cores, and llvmpipe gets --threads rasterizer threads.

With --layers the runs also pan the chart screen with one layer at a time turned off, and a second
table gives what each layer costs: the processor time per frame of the chart screen's pan less that
of the pan without the layer, in the same run, median and spread over the rounds.

usage: chart_frame_rounds.py PROGRAM [--before OLD_PROGRAM] [--rounds N] [--cores 4-7] [--threads 4] [--layers]
"""
import argparse
import json
import os
import statistics
import subprocess

CASES = [
    "AtRest/Qt/real_time",
    "WhilePanning/Qt/real_time",
    "AtRest/ChartScreen/real_time",
    "WhilePanning/ChartScreen/real_time",
]
FIGURES = ["fps", "cpu ms/frame", "window cpu ms/frame", "ms wait", "ms draw", "ms show"]
PANNED = "WhilePanning/ChartScreen/real_time"
LAYERS = ["HorizonGlow", "Horizon", "MilkyWay"]


def layer_case(layer):
    return "WithoutLayer/%s/real_time" % layer


def run(program, cores, threads, min_time, layers):
    env = dict(os.environ, LP_NUM_THREADS=str(threads))
    pattern = "^(" + "|".join(CASES + ([layer_case(l) for l in LAYERS] if layers else [])) + ")$"
    out = subprocess.run(
        ["taskset", "-c", cores, program, "--benchmark_filter=" + pattern, "--benchmark_min_time=%g" % min_time,
         "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        result[b["name"]] = {f: b.get(f, float("nan")) for f in FIGURES}
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--before")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cores", default="4-7")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--min-time", type=float, default=3)
    parser.add_argument("--layers", action="store_true")
    args = parser.parse_args()

    after, before = [], []
    for r in range(args.rounds):
        sides = [("after", args.program)] + ([("before", args.before)] if args.before else [])
        if r % 2 == 1:
            sides.reverse()
        for side, program in sides:
            (after if side == "after" else before).append(
                run(program, args.cores, args.threads, args.min_time, args.layers))

    print("%d rounds, cores %s, %d rasterizer threads" % (args.rounds, args.cores, args.threads))
    for case in CASES:
        for figure in FIGURES:
            a = [r[case][figure] for r in after if case in r]
            line = "%-36s %-19s after median %7.2f lowest %7.2f" % (case, figure, statistics.median(a), min(a))
            if before:
                b = [r[case][figure] for r in before if case in r]
                ratios = [x / y if y else float("nan") for x, y in zip(a, b)]
                line += "  before median %7.2f  ratio median %5.2f lowest %5.2f" % (
                    statistics.median(b), statistics.median(ratios), min(ratios))
            print(line)
    if not args.layers:
        return
    print("what a layer costs in the panned chart screen: cpu ms/frame with it less without it")
    for layer in LAYERS:
        line = "%-18s" % layer
        for side, runs in (("after", after), ("before", before)):
            costs = [r[PANNED]["cpu ms/frame"] - r[layer_case(layer)]["cpu ms/frame"] for r in runs
                     if PANNED in r and layer_case(layer) in r]
            if costs:
                line += "  %s median %6.2f (%6.2f to %6.2f)" % (side, statistics.median(costs), min(costs), max(costs))
        print(line)


if __name__ == "__main__":
    main()
