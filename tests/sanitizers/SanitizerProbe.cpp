// Faults planted in our own code, one per argument, so that the sanitized
// build shows it reports them with the options and suppressions it runs with.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int* volatile g_last = nullptr;

// Called by the C library's qsort: the leak's stack passes through libc, as
// a leak in a Qt slot passes through Qt, and must still be reported.
extern "C" int CompareAndLeak(const void* a, const void* b) {
    g_last = new int[4]{1, 2, 3, 4};
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

int LeakThroughLibraryCallback() {
    int values[64];
    for (int i = 0; i < 64; ++i) {
        values[i] = (i * 37) % 64;
    }
    std::qsort(values, 64, sizeof(int), CompareAndLeak);
    g_last = nullptr;
    return 0;
}

int ReadPastHeapBlock() {
    char* block = new char[8];
    std::memset(block, 'x', 8);
    volatile char* bytes = block;
    const int past = bytes[8];
    delete[] block;
    return past;
}

int OverflowSignedInt() {
    volatile int big = INT_MAX;
    return big + 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view fault = argc > 1 ? argv[1] : "";
    if (fault == "leak") {
        return LeakThroughLibraryCallback();
    }
    if (fault == "heap-overflow") {
        return ReadPastHeapBlock();
    }
    if (fault == "signed-overflow") {
        return OverflowSignedInt();
    }
    std::fputs("usage: sanitizer_probe leak|heap-overflow|signed-overflow\n", stderr);
    return 2;
}
