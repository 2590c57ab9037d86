// Peak memory of reading an export, then filling in and checking a request
// against it: the process's high-water mark before and after.
// Usage: router_peak MIB              an export of MIB MiB made of the real fixtures
//        router_peak SHAPE COUNT      one of RouterExportSample.h's shapes

#include "RouterExportSample.h"
#include "router/Checks.h"
#include "router/ExportReader.h"
#include "router/Fill.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: router_peak MIB | router_peak "
                             "lan|bonding|items|findings|dhcp|routes|tiny|braces|members COUNT\n");
        return 2;
    }
    const double start = PeakMiB();
    const std::string text =
        argc == 2
            ? tolvane::bench::RepeatedExport(static_cast<std::size_t>(std::atoi(argv[1])) << 20)
            : tolvane::bench::ShapedExport(argv[1], std::strtoull(argv[2], nullptr, 10));
    const double withFile = PeakMiB();
    const auto began = std::chrono::steady_clock::now();
    auto result = tolvane::router::ReadExport(text);
    std::size_t findings = 0;
    if (result.config) {
        tolvane::ScriptRequest request;
        request.version = tolvane::RouterOsVersion::V7;
        request.params.adslnum = "2";
        const auto filled = tolvane::router::FillRequest(*result.config, request, {});
        for (const auto& finding : tolvane::router::CheckRequest(*result.config, filled.request)) {
            findings += 1 + finding.alike;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double after = PeakMiB();
    const double file = static_cast<double>(text.size()) / (1 << 20);
    std::printf("file %.2f MiB, %zu items, %zu findings; read, fill-in and checks %.2f s; peak RSS "
                "%.1f MiB (%.1f at start, %.1f with the file); they added %.1f MiB; file + work = "
                "%.2f x the file\n",
                file, result.config ? result.config->items.size() : 0, findings, seconds, after,
                start, withFile, after - withFile, (after - start) / file);
    return result.config ? 0 : 1;
}
