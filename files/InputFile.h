#pragma once

// A file the user names, read whole: by a UTF-8 path on every platform.

#include <cstddef>
#include <string>

namespace tolvane::files {

struct InputFile {
    enum class Problem {
        None,
        Directory,  // the path names a folder
        Device,     // the path names a device
        TooLarge,   // larger than the limit
        CannotOpen, // the system refused to open it (`reason` says why)
        CannotRead, // the system failed while reading it
    };
    Problem problem = Problem::None;
    std::string bytes;    // the file's bytes; at most limit + 1 of them
    std::size_t size = 0; // what the system says the size is, when it knows
    std::string reason;   // the system's words, for CannotOpen
};

// Reads at most `limit` + 1 bytes, so that a file that grew or one whose
// size the system does not know (a pipe) is still caught by its size. A
// file the system says is larger than `limit` is not read at all.
InputFile ReadInputFile(const std::string& utf8Path, std::size_t limit);

// Whether both paths name one existing file: the same file by a symbolic or
// hard link too.
bool SameFile(const std::string& utf8PathA, const std::string& utf8PathB);

// Whether the path names the file this process has on standard input, as a
// shell's `< FILE` opens it.
bool IsStandardInput(const std::string& utf8Path);

// The last part of a path: the file's own name.
std::string BaseName(const std::string& utf8Path);

} // namespace tolvane::files
