/*
 * Times t6::RoundEven on inputs 0.25, 0.75, 1.25, …, which step by 0.5 on each iteration.
 */
#include <benchmark/benchmark.h>

#include "platform/common/rounding.h"

static void BM_RoundEven(benchmark::State& state)
{
    double v = 0.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t6::RoundEven(v));
        v += 0.5;
    }
}
BENCHMARK(BM_RoundEven);
