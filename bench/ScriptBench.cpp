#include "script/BuildScript.h"
#include "script/RouterOsScript.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

// The largest 6.x/7.x script: 64 lines, PCC, weights 1..16 in turn.
tolvane::ScriptRequest LargestRequestV7() {
    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V7;
    request.mode = tolvane::BalanceMode::Pcc;
    request.params.adslnum = "64";
    for (int i = 0; i < 64; ++i) {
        request.weights.push_back(i % 16 + 1);
    }
    return request;
}

void BM_GenerateScriptV7SixtyFourLines(benchmark::State& state) {
    const tolvane::ScriptRequest request = LargestRequestV7();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = tolvane::GenerateScript(request);
        bytes = result.text.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateScriptV7SixtyFourLines);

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

// A provider list of 100,000 prefixes that do not merge, shuffled as lists
// come: reading, merging and writing the 7.x script.
void BM_GenerateScriptSteeringList(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::string list;
    for (std::uint32_t n = 0; n < count; ++n) {
        // A multiplier coprime to the count visits every slot once, out of order.
        const std::uint32_t slot = static_cast<std::uint32_t>((n * 7919ULL) % count);
        list += tolvane::ipv4::FormatAddress(0x0B000000 + 4 * slot) + "/31\n";
    }
    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V7;
    request.mode = tolvane::BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.steering = {{tolvane::SteerKind::Destinations, 1, {{"provider.txt", true, list}}}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = tolvane::GenerateScript(request);
        bytes = result.text.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateScriptSteeringList)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
