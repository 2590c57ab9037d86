#include "RouterExportSample.h"
#include "router/ExportReader.h"

#include <benchmark/benchmark.h>

namespace {

// Reading an export made of the real fixtures; bytes/s is the figure to
// watch (the goal is 100 MB/s or more).
void BM_ReadExport(benchmark::State& state) {
    const std::string text =
        tolvane::bench::RepeatedExport(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        auto result = tolvane::router::ReadExport(text);
        if (!result.config) {
            state.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadExport)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
