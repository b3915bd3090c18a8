#!/usr/bin/python3
"""Runs bench_pipeline and its NumPy baseline (numpy_pipeline.py) side by
side and prints the figures as rows of the README's performance table (the
ratio is the baseline's time over the program's: above 1 the program is
faster).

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
    print("load average (1/5/15 min) before: " + " / ".join(f"{a:.2f}" for a in load_before)
          + ", after: " + " / ".join(f"{a:.2f}" for a in load_after))
    print("| Benchmark | What | Figure | Baseline | Ratio | Goal | Load |")
    print("|---|---|---|---|---|---|---|")
    samples = 20 * numpy_pipeline.TRIAL
    load = f"{load_before[0]:.1f}"
    for k, name in enumerate(KINDS):
        np_rate = samples / baseline[k] / 1000
        print(f"| `bench_pipeline` `BM_SamplePipeline/filter:{k}/k:48` | per-sample pipeline at 800 Hz, filter "
              f"{name}: mapping, filter (80 entries), moving average (48), Statistik | {rate[k]:.1f} M samples/s "
              f"| NumPy version of the same work: {np_rate:.1f} M samples/s | {rate[k] / np_rate:.1f} "
              f"| at least {GOAL_RATE[k]} M samples/s | {load} |")
    for k, name in enumerate(KINDS):
        print(f"| `bench_pipeline` `BM_ReplayMeasurement/filter:{k}` | replay of a stored measurement, "
              f"20 trials x 60 s x 800 Hz, filter {name} | {replay[k]:.0f} ms | NumPy: {baseline[k]:.0f} ms "
              f"| {baseline[k] / replay[k]:.1f} | under {GOAL_REPLAY_MS} ms | {load} |")


if __name__ == "__main__":
    main()
