// Peak memory of reading an export of N MiB made of the real fixtures:
// the process's high-water mark before and after the read.
// Usage: router_peak MIB

#include "RouterExportSample.h"
#include "router/ExportReader.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: router_peak MIB\n");
        return 2;
    }
    const double start = PeakMiB();
    const std::string text =
        tolvane::bench::RepeatedExport(static_cast<std::size_t>(std::atoi(argv[1])) << 20);
    const double withFile = PeakMiB();
    const auto result = tolvane::router::ReadExport(text);
    const double after = PeakMiB();
    const double file = static_cast<double>(text.size()) / (1 << 20);
    std::printf("file %.2f MiB, %zu items read; peak RSS %.1f MiB (%.1f at start, %.1f with "
                "the file); the read added %.1f MiB; file + read = %.2f x the file\n",
                file, result.config ? result.config->items.size() : 0, after, start, withFile,
                after - withFile, (after - start) / file);
    return result.config ? 0 : 1;
}
