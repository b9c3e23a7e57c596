// The benchmark suite's entry point. The benchmarks register themselves in their files; the
// lists they share are made on first use (BenchLists.h).

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
