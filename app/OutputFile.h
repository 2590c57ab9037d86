#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Writes `bytes` to the file named `path` (UTF-8) the way a careful editor
// saves:
// - a symbolic link is followed and the file it names is written;
// - what exists and is not a regular file (a FIFO, a device, /dev/stdout) is
//   written in place, and so is a regular file reached through /proc's links
//   to open files;
// - a regular file is replaced whole: the bytes go to a temporary file beside
//   it (unnamed where the file system allows, and named only just before the
//   rename, so a run killed in between leaves a .tolvane-* file), which is
//   flushed to disk and renamed over it, keeping its mode and owner;
// - a regular file with other hard links is replaced too: the path gets the
//   new file, the other links keep the old one; when it cannot be replaced
//   (see below) it is refused, as a write in place could cut it under every
//   name;
// - a regular file that cannot be replaced so without losing its owner or
//   group, because its folder is not writable or because it is a mount point
//   (a bind-mounted file) is written in place, as a shell's `>` would;
// - a file the user could not write with `>` is refused;
// - a new file is created with mode 0600: it may hold passwords.
// Windows: the bytes go to a new file beside the target, which is moved over
// it. OutputFilePosix.cpp and OutputFileWin32.cpp are the two sides.
// Returns an empty string on success, else one line naming the step and the
// path that failed, escaped for a terminal.
std::string WriteOutputFile(const std::string& path, std::string_view bytes);

} // namespace tolvane
