#include "BuildScript.h"
#include "RouterOsScript.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_BuildScriptDefaults(benchmark::State& state) {
    const auto params = tolvane::DefaultScriptParams();
    for (auto _ : state) {
        auto script = tolvane::BuildScript(params, "\"", ",", tolvane::BalanceMode::Pcc);
        benchmark::DoNotOptimize(script);
    }
}
BENCHMARK(BM_BuildScriptDefaults);

// Baseline: one allocation and one copy of a string as long as the script.
void BM_CopyStringOfScriptLength(benchmark::State& state) {
    const std::string source(
        tolvane::BuildScript(tolvane::DefaultScriptParams(), "\"", ",", tolvane::BalanceMode::Pcc)
            .size(),
        'x');
    for (auto _ : state) {
        std::string copy = source;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStringOfScriptLength);

// The 7.x script for the default three lines, checks included.
void BM_GenerateScriptV7(benchmark::State& state) {
    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V7;
    request.mode = tolvane::BalanceMode::Pcc;
    request.weights = {2, 1, 1};
    for (auto _ : state) {
        auto result = tolvane::GenerateScript(request);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_GenerateScriptV7);

// A megabyte in every field: how escaping scales with hostile input.
void BM_BuildScriptLargeValues(benchmark::State& state) {
    const std::string big(static_cast<std::size_t>(state.range(0)), 'a');
    const tolvane::ScriptParams params{big, big, big, big, big + "\"$?\r\n"};
    for (auto _ : state) {
        auto script = tolvane::BuildScript(params, "\"", ",", tolvane::BalanceMode::Nth);
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(state.iterations() * 5 * state.range(0));
}
BENCHMARK(BM_BuildScriptLargeValues)->Arg(1 << 20);

} // namespace
