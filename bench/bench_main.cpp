// The benchmarks run as the game does: on a heap backed by huge pages where the machine has them.
#include <benchmark/benchmark.h>

#include "platform/sys/HugePages.h"

int main(int argc, char** argv) {
    plat::preferHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
