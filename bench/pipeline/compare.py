#!/usr/bin/python3
"""Runs bench_pipeline and its NumPy baseline (numpy_pipeline.py) side by
side and prints the figures as the rows of the README's performance table.

    bench/pipeline/compare.py [build/bench/pipeline/bench_pipeline]

Debian's python3-numpy is needed (scripts/install-deps installs it); the
script names /usr/bin/python3 so that the system's NumPy is used.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy_pipeline  # noqa: E402

KINDS = ["none", "median", "mean", "geometric", "harmonic"]
GOAL_RATE = [25, 8, 25, 10, 10]  # M samples/s
GOAL_REPLAY_MS = 100


def bench(binary):
    out = subprocess.run(
        [binary, "--benchmark_filter=BM_SamplePipeline/.*/k:48|BM_ReplayMeasurement",
         "--benchmark_format=json", "--benchmark_min_time=0.5"],
        check=True, capture_output=True, text=True).stdout
    rate, replay = {}, {}
    for b in json.loads(out)["benchmarks"]:
        kind = int(b["name"].split("filter:")[1].split("/")[0])
        if b["name"].startswith("BM_SamplePipeline"):
            rate[kind] = b["items_per_second"] / 1e6
        else:
            replay[kind] = b["real_time"]  # milliseconds
    return rate, replay


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/pipeline/bench_pipeline"
    load_before = os.getloadavg()
    rate, replay = bench(binary)
    trials = numpy_pipeline.measurement()
    baseline = {k: numpy_pipeline.replay_ms(trials, k) for k in range(5)}
    load_after = os.getloadavg()
    load = " / ".join(f"{a:.2f}" for a in load_before) + " -> " + " / ".join(f"{a:.2f}" for a in load_after)
    print(f"load average (1/5/15 min) before -> after: {load}")
    print("| Pipeline, filter | C++ M samples/s (goal) | C++ replay 20 x 60 s x 800 Hz, ms (goal) "
          "| NumPy replay, ms | NumPy M samples/s | C++ / NumPy | Load |")
    print("|---|---|---|---|---|---|---|")
    samples = 20 * numpy_pipeline.TRIAL
    for k, name in enumerate(KINDS):
        np_rate = samples / baseline[k] / 1000
        print(f"| {name} | {rate[k]:.1f} (>= {GOAL_RATE[k]}) | {replay[k]:.0f} (< {GOAL_REPLAY_MS}) "
              f"| {baseline[k]:.0f} | {np_rate:.1f} | {baseline[k] / replay[k]:.1f}x | {load_before[0]:.2f} |")


if __name__ == "__main__":
    main()
