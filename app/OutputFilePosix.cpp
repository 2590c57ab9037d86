#include "app/OutputFile.h"

#include "app/OutputFilePath.h"
#include "text/Shown.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

using output_file::FolderShown;
using output_file::JoinPath;
using output_file::TemporaryName;

namespace {

std::string FolderOf(const std::string& path) {
    return output_file::FolderOf(path, "/");
}

std::string Failed(const std::string& step, const std::string& path, int error) {
    return "cannot " + step + " " + text::ForTerminal(path) + ": " + std::strerror(error);
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Truncates and writes the file where it is, as a shell's `>` does.
std::string WriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failed("open", path, errno);
    }
    if (const int error = WriteAll(fd, bytes)) {
        close(fd);
        return Failed("write", path, error);
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        return Failed("flush", path, error);
    }
    if (close(fd) != 0) {
        return Failed("write", path, errno);
    }
    return {};
}

struct Resolved {
    std::string path;
    // Reached through a /proc link to an open file (/dev/stdout, /dev/fd/1):
    // its target is no path to put a file beside.
    bool throughProc = false;
    // One of this process's own descriptors, which is written as it is.
    int openFd = -1;
};

// Whether `link` is in /proc, and which of our descriptors it is, if one.
bool IsProcLink(const std::string& link, Resolved& resolved) {
    char real[PATH_MAX];
    if (realpath(FolderOf(link).c_str(), real) == nullptr || std::strncmp(real, "/proc/", 6) != 0) {
        return false;
    }
    const std::string name = link.substr(link.rfind('/') + 1);
    const bool digits = !name.empty() && name.size() < 9 &&
                        name.find_first_not_of("0123456789") == std::string::npos;
    if (digits && real == "/proc/" + std::to_string(getpid()) + "/fd") {
        resolved.openFd = std::stoi(name);
    }
    return true;
}

// Writes to a descriptor the process was started with, as `-o -` does.
std::string WriteToDescriptor(int fd, const std::string& path, std::string_view bytes) {
    if (const int error = WriteAll(fd, bytes)) {
        return Failed("write", path, error);
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && fsync(fd) != 0 && errno != EINVAL) {
        return Failed("flush", path, errno);
    }
    return {};
}

// Follows `path` while it is a symbolic link, as open() would, so that the
// temporary file goes beside the file itself and the link stays a link.
// Returns 0 or an errno value.
int Resolve(const std::string& path, Resolved& resolved) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            resolved.path = current; // a dangling link: its target is created
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved.path = current;
            return 0;
        }
        if (hops == 40) {
            return ELOOP;
        }
        if (IsProcLink(current, resolved)) {
            resolved.path = path;
            resolved.throughProc = true;
            return 0;
        }
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= target.size()) {
            return ENAMETOOLONG; // changed while read; not worth a retry
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? target : JoinPath(FolderOf(current), target);
    }
}

struct Temporary {
    int fd = -1;
    std::string name; // empty while it is unnamed (O_TMPFILE)
};

// Returns 0 or an errno value.
int CreateTemporary(const std::string& folder, Temporary& temporary) {
#ifdef O_TMPFILE
    temporary.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (temporary.fd >= 0) {
        return 0;
    }
    // Only a file system or kernel without O_TMPFILE falls back to a name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = JoinPath(folder, TemporaryName());
        temporary.fd = open(temporary.name.c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (temporary.fd >= 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Gives an unnamed temporary file a short name of its own in `folder`, from
// which rename() can replace the target. Returns 0 or an errno value.
int NameTemporary(const std::string& folder, Temporary& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = JoinPath(folder, TemporaryName());
        int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
#ifdef AT_EMPTY_PATH
            // No /proc: the direct way, which needs privilege.
            linked = linkat(temporary.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
#endif
        }
        if (linked == 0) {
            temporary.name = name;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

enum class Outcome { Done, Failed, WriteInPlace };

// Replaces the regular file `target` (or creates it when `existing` is null)
// through a temporary file beside it. WriteInPlace when the folder is not
// writable, the owner cannot be kept or the file is a mount point (rename
// fails with EBUSY or EXDEV), but the file itself may still be written.
Outcome Replace(const std::string& target, const struct stat* existing, std::string_view bytes,
                std::string& message) {
    const std::string folder = FolderOf(target);
    const std::string shown = FolderShown(folder);
    Temporary temporary;
    if (const int error = CreateTemporary(folder, temporary)) {
        if (existing != nullptr && (error == EACCES || error == EPERM)) {
            return Outcome::WriteInPlace;
        }
        message = Failed("create a temporary file in", shown, error);
        return Outcome::Failed;
    }
    const auto discard = [&](const char* step, int error) {
        close(temporary.fd);
        if (!temporary.name.empty()) {
            unlink(temporary.name.c_str());
        }
        if (step != nullptr) {
            message = Failed(step, shown, error);
        }
        return step != nullptr ? Outcome::Failed : Outcome::WriteInPlace;
    };
    if (existing != nullptr) {
        struct stat mine {};
        fstat(temporary.fd, &mine);
        const bool sameOwner = mine.st_uid == existing->st_uid && mine.st_gid == existing->st_gid;
        if (!sameOwner && fchown(temporary.fd, existing->st_uid, existing->st_gid) != 0) {
            // Another owner or group would change who may read the file.
            return discard(nullptr, 0);
        }
        if (fchmod(temporary.fd, existing->st_mode & 07777) != 0) {
            return discard("set the mode of a temporary file in", errno);
        }
    }
    if (const int error = WriteAll(temporary.fd, bytes)) {
        return discard("write a temporary file in", error);
    }
    if (fsync(temporary.fd) != 0) {
        return discard("flush a temporary file in", errno);
    }
    if (temporary.name.empty()) {
        if (const int error = NameTemporary(folder, temporary)) {
            return discard("name a temporary file in", error);
        }
    }
    if (close(temporary.fd) != 0) {
        const int error = errno;
        unlink(temporary.name.c_str());
        message = Failed("write a temporary file in", shown, error);
        return Outcome::Failed;
    }
    if (rename(temporary.name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.name.c_str());
        if (existing != nullptr && (error == EBUSY || error == EXDEV)) {
            return Outcome::WriteInPlace; // a mount point, such as a file bind-mounted there
        }
        message = Failed("replace", target, error);
        return Outcome::Failed;
    }
    // The rename itself is durable only once the folder is flushed.
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        const int flushed = fsync(directory);
        const int error = errno;
        close(directory);
        if (flushed != 0 && error != EINVAL) {
            message = Failed("flush the folder", shown, error);
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

} // namespace

std::string WriteOutputFile(const std::string& path, std::string_view bytes) {
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        return Failed("open", path, errno);
    }
    if (exists && S_ISDIR(status.st_mode)) {
        return Failed("write to", path, EISDIR);
    }
    Resolved resolved;
    if (const int error = Resolve(path, resolved)) {
        return Failed("follow the link", path, error);
    }
    if (resolved.openFd >= 0) {
        return WriteToDescriptor(resolved.openFd, path, bytes);
    }
    if (resolved.throughProc || (exists && !S_ISREG(status.st_mode))) {
        return WriteInPlace(path, bytes); // never replace a FIFO or a device
    }
    if (exists) {
        // What `>` would refuse; root passes, as it does there.
        if (faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0) {
            return Failed("replace", resolved.path, errno);
        }
    }
    // Written in place, a file with other hard links would be cut under all
    // of its names by a failed write; replaced, this name gets the new file
    // whole and the other names keep the old one.
    const bool linked = exists && status.st_nlink > 1;
    std::string message;
    switch (Replace(resolved.path, exists ? &status : nullptr, bytes, message)) {
    case Outcome::Done:
        return {};
    case Outcome::WriteInPlace:
        if (linked) {
            return "cannot replace " + text::ForTerminal(resolved.path) +
                   " whole: it has other hard links, and no new file can take its place in " +
                   text::ForTerminal(FolderShown(FolderOf(resolved.path)));
        }
        return WriteInPlace(resolved.path, bytes);
    case Outcome::Failed:
        break;
    }
    return message;
}

} // namespace tolvane
