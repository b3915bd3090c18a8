"""The pipeline's work written plainly with NumPy: the baseline
that bench_pipeline is compared with (compare.py runs both).

Per trial of 60 s at 800 Hz (48000 samples of one sensor): axis mapping, the
filter over L = 80 entries (trailing window, zeros before the first sample),
the moving average over k = 48 entries (history refilled with the first
sample), the scaled values, path length and score after every sample, the
oscillation count and frequency after every sample, and the amplitude and
coordination factor from the recorded extremes. Rounding is half to even
(numpy.rint) as in the program. The arrays are computed whole, the way one
would write this with NumPy; the per-sample state machine of the program is
replaced by prefix sums and running maxima.
"""
import time

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

RATE = 800
TRIAL = 60 * RATE
L = RATE // 10
K = 48
SCALE = 0.2  # platform zoom level 4
THRESHOLD = 150


def sway(n, seed):
    """Two slow swings and a little noise, raw units (as bench_pipeline)."""
    t = np.arange(n) / RATE
    jitter = np.random.default_rng(seed).integers(-30, 31, n)
    x = (1200 * np.sin(2.1 * t + seed) + 300 * np.sin(9.0 * t) + jitter).astype(np.int32)
    y = (900 * np.cos(1.7 * t + seed) + jitter).astype(np.int32)
    return x, y


def window_sums(values, length):
    """Sum of each trailing window of `length` entries (zeros before the start)."""
    c = np.concatenate(([0], np.cumsum(values, dtype=values.dtype)))
    start = np.maximum(np.arange(1, len(values) + 1) - length, 0)
    return c[1:] - c[start]


def filter_axis(v, kind):
    if kind == 0:
        return v
    mean = np.rint(window_sums(v.astype(np.int64), L) / L)
    if kind == 2:
        return mean
    if kind == 1:
        # Both middle entries of every window in one partial sort (a rank
        # filter would need two passes for an even length).
        padded = np.concatenate((np.zeros(L - 1, dtype=v.dtype), v))
        middle = np.partition(sliding_window_view(padded, L), [L // 2 - 1, L // 2], axis=1)
        return np.rint((middle[:, L // 2 - 1].astype(np.float64) + middle[:, L // 2]) / 2)
    positive = window_sums((v > 0).astype(np.int32), L) == L
    negative = window_sums((v < 0).astype(np.int32), L) == L
    magnitude = np.maximum(np.abs(v), 1).astype(np.float64)
    if kind == 3:
        g = np.exp(window_sums(np.log(magnitude), L) / L)
        value = np.where(negative, -g, g)
    else:
        reciprocal = np.where(v != 0, 1.0 / np.where(v != 0, v, 1), 0.0)
        value = L / np.where(positive | negative, window_sums(reciprocal, L), 1.0)
    return np.where(positive | negative, np.rint(value), mean)


def smooth(v):
    history = np.concatenate((np.full(K - 1, v[0], dtype=np.float64), v))
    c = np.cumsum(history)
    sums = c[K - 1:] - np.concatenate(([0.0], c[:-K]))
    return np.rint(sums / K)


def oscillations(a):
    """Count of recorded oscillations after each sample and their extents."""
    n = len(a)
    idx = np.arange(n)
    low_at = np.maximum.accumulate(np.where(a < -THRESHOLD, idx, -1))
    high_at = np.maximum.accumulate(np.where(a >= THRESHOLD, idx, -1))
    prev_high = np.concatenate(([-1], high_at[:-1]))
    prev_low = np.concatenate(([-1], low_at[:-1]))
    recorded = (a >= THRESHOLD) & (prev_low > prev_high)
    ends = np.flatnonzero(recorded)
    starts = np.concatenate(([0], ends[:-1] + 1))
    if len(ends):
        extents = np.maximum.reduceat(a, starts)[: len(ends)] - np.minimum.reduceat(a, starts)[: len(ends)]
    else:
        extents = np.zeros(0)
    return np.cumsum(recorded), extents


def trial(x, y, kind):
    fx = smooth(filter_axis(x, kind))
    fy = smooth(filter_axis(y, kind))
    ax = np.rint(fx / SCALE / 10)
    ay = np.rint(fy / SCALE / 10)
    dx = np.diff(ax, prepend=ax[0])
    dy = np.diff(ay, prepend=ay[0])
    d = np.hypot(dx, dy)
    d[(d < 5) | ((np.abs(ax) <= 10) & (np.abs(ay) <= 10))] = 0
    path = np.cumsum(d)
    count = np.arange(1, len(x) + 1)
    score = np.maximum(np.rint((4000 - path / (count / 10)) / 4), 0)
    cx, ex = oscillations(ax)
    cy, ey = oscillations(ay)
    frequency = (cx / 2 + cy / 2) / count * RATE
    amplitude = ((ex.mean() if len(ex) else 0) + (ey.mean() if len(ey) else 0)) / 100
    coordination = ((np.abs(np.diff(ex)).sum() / len(ex) if len(ex) else 0)
                    + (np.abs(np.diff(ey)).sum() / len(ey) if len(ey) else 0)) / 5
    return score[-1], frequency[-1], amplitude, coordination


def replay_ms(trials, kind, repeats=3):
    """Best of `repeats` replays of all trials, in milliseconds."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for x, y in trials:
            trial(x, y, kind)
        best = min(best, time.perf_counter() - start)
    return best * 1000


def measurement():
    return [sway(TRIAL, t) for t in range(20)]


if __name__ == "__main__":
    trials = measurement()
    for kind in range(5):
        ms = replay_ms(trials, kind)
        print(f"filter {kind}: {ms:.1f} ms, {20 * TRIAL / ms / 1000:.2f} M samples/s")
