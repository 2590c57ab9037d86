#include "RouterExportSample.h"
#include "router/Checks.h"
#include "router/ExportReader.h"
#include "router/Fill.h"
#include "router/Summary.h"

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

// Reading, filling in and checking one shape of export at growing counts:
// the time per item must stay flat (linear), not grow with the count.
template <const char* kShape> void BM_FillAndCheck(benchmark::State& state) {
    const std::string text =
        tolvane::bench::ShapedExport(kShape, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = tolvane::router::ReadExport(text);
        if (!result.config) {
            state.SkipWithError("refused");
            return;
        }
        tolvane::ScriptRequest request;
        request.version = tolvane::RouterOsVersion::V7;
        request.params.adslnum = "2";
        const auto filled = tolvane::router::FillRequest(*result.config, request, {});
        auto findings = tolvane::router::CheckRequest(*result.config, filled.request);
        benchmark::DoNotOptimize(findings);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
constexpr char kLan[] = "lan";
constexpr char kBonding[] = "bonding";
constexpr char kItems[] = "items";
constexpr char kFindings[] = "findings";
BENCHMARK_TEMPLATE(BM_FillAndCheck, kLan)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kBonding)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kItems)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kFindings)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
// Uplinks and routes looked up by name and by address: flat per item from a
// thousand to the most one menu may hold.
constexpr char kDhcp[] = "dhcp";
constexpr char kRoutes[] = "routes";
constexpr char kTiny[] = "tiny";
constexpr char kBraces[] = "braces";
constexpr char kMembers[] = "members";
BENCHMARK_TEMPLATE(BM_FillAndCheck, kDhcp)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kRoutes)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kTiny)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kBraces)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FillAndCheck, kMembers)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
// Many items of every menu the fill-in, the checks and the summary look
// names up in, each name different: three PPPoE items a name, so 16,000
// stays within the cap of an interface menu.
constexpr char kDistinct[] = "distinct";
BENCHMARK_TEMPLATE(BM_FillAndCheck, kDistinct)
    ->Arg(5000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

// The summary of one shape, read once.
template <const char* kShape> void BM_Summary(benchmark::State& state) {
    const auto result = tolvane::router::ReadExport(
        tolvane::bench::ShapedExport(kShape, static_cast<std::size_t>(state.range(0))));
    if (!result.config) {
        state.SkipWithError("refused");
        return;
    }
    for (auto _ : state) {
        auto json = tolvane::router::SummaryJson(*result.config, false);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_TEMPLATE(BM_Summary, kDistinct)->Arg(5000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
