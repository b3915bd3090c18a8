#!/usr/bin/python3
"""Runs bench_pipeline and its NumPy baseline (numpy_pipeline.py) side by
side and prints the figures as rows of the README's performance table (the
ratio is the baseline's time over the program's: above 1 the program is
faster).

    bench/pipeline/compare.py [build/bench/pipeline/bench_pipeline] [processes]

Every figure is a real-time (wall-clock) figure, as the NumPy baseline's:
Google Benchmark's own items_per_second divides by processor time, which
under load leaves out the time the process waited for a core. The program
runs in several processes (default 5, three repetitions each), because one
process may run a figure slower throughout than the next (where its code
and data land in memory); a figure is the median over the processes of
each process's median, and the range over the processes follows it.

Debian's python3-numpy is needed (scripts/install-deps installs it); the
script names /usr/bin/python3 so that the system's NumPy is used.
"""
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy_pipeline  # noqa: E402

KINDS = ["none", "median", "mean", "geometric", "harmonic"]
GOAL_RATE = [25, 8, 25, 10, 10]  # M samples/s
GOAL_REPLAY_MS = 100


def bench(binary):
    """Rates (M samples/s) and replay times (ms) of one process in real
    time, and its rates in processor time, each the median of its
    repetitions."""
    out = subprocess.run(
        [binary, "--benchmark_filter=BM_SamplePipeline/.*/k:48|BM_ReplayMeasurement",
         "--benchmark_format=json", "--benchmark_min_time=0.5", "--benchmark_repetitions=3"],
        check=True, capture_output=True, text=True).stdout
    rate, cpu_rate, replay = {}, {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        kind = int(b["name"].split("filter:")[1].split("/")[0])
        if b["name"].startswith("BM_SamplePipeline"):
            # items_per_second counts processor time; scaled to real time.
            cpu_rate.setdefault(kind, []).append(b["items_per_second"] / 1e6)
            rate.setdefault(kind, []).append(b["items_per_second"] * b["cpu_time"] / b["real_time"] / 1e6)
        else:
            replay.setdefault(kind, []).append(b["real_time"])  # milliseconds
    return tuple({k: statistics.median(v) for k, v in d.items()} for d in (rate, replay, cpu_rate))


def spread(values, digits):
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/pipeline/bench_pipeline"
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    load_before = os.getloadavg()
    runs = [bench(binary) for _ in range(processes)]
    rates = {k: [r[0][k] for r in runs] for k in range(5)}
    replays = {k: [r[1][k] for r in runs] for k in range(5)}
    rate = {k: statistics.median(v) for k, v in rates.items()}
    replay = {k: statistics.median(v) for k, v in replays.items()}
    cpu_rates = {k: [r[2][k] for r in runs] for k in range(5)}
    trials = numpy_pipeline.measurement()
    baseline = {k: numpy_pipeline.replay_ms(trials, k) for k in range(5)}
    load_after = os.getloadavg()
    print("load average (1/5/15 min) before: " + " / ".join(f"{a:.2f}" for a in load_before)
          + ", after: " + " / ".join(f"{a:.2f}" for a in load_after))
    print(f"real time; median over {processes} processes (range over the processes in brackets)")
    print("| Benchmark | What | Figure | Baseline | Ratio | Goal | Load |")
    print("|---|---|---|---|---|---|---|")
    samples = 20 * numpy_pipeline.TRIAL
    load = f"{load_before[0]:.1f}"
    for k, name in enumerate(KINDS):
        np_rate = samples / baseline[k] / 1000
        print(f"| `bench_pipeline` `BM_SamplePipeline/filter:{k}/k:48` | per-sample pipeline at 800 Hz, filter "
              f"{name}: mapping, filter (80 entries), moving average (48), Statistik | {rate[k]:.1f} M samples/s "
              f"({spread(rates[k], 1)}) | NumPy version of the same work: {np_rate:.1f} M samples/s "
              f"| {rate[k] / np_rate:.1f} | at least {GOAL_RATE[k]} M samples/s | {load} |")
    for k, name in enumerate(KINDS):
        print(f"| `bench_pipeline` `BM_ReplayMeasurement/filter:{k}` | replay of a stored measurement, "
              f"20 trials x 60 s x 800 Hz, filter {name} | {replay[k]:.0f} ms ({spread(replays[k], 0)}) "
              f"| NumPy: {baseline[k]:.0f} ms | {baseline[k] / replay[k]:.1f} | under {GOAL_REPLAY_MS} ms | {load} |")
    print("per-sample rates in processor time (Google Benchmark's items_per_second), median (range): "
          + "; ".join(f"{name} {statistics.median(cpu_rates[k]):.1f} ({spread(cpu_rates[k], 1)})"
                      for k, name in enumerate(KINDS)))


if __name__ == "__main__":
    main()
