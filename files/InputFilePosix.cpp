#include "files/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::files {

InputFile ReadInputFile(const std::string& utf8Path, std::size_t limit) {
    InputFile file;
    // Looked at before it is opened: opening a device can have effects.
    struct stat status {};
    if (::stat(utf8Path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            file.problem = InputFile::Problem::Directory;
            return file;
        }
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
            file.problem = InputFile::Problem::Device;
            return file;
        }
        if (S_ISREG(status.st_mode)) {
            file.size = static_cast<std::size_t>(status.st_size);
            if (file.size > limit) {
                file.problem = InputFile::Problem::TooLarge;
                return file;
            }
        }
    }
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.problem = InputFile::Problem::CannotOpen;
        file.reason = std::strerror(errno);
        return file;
    }
    file.bytes.reserve(file.size);
    char buffer[1 << 16];
    while (file.bytes.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file.problem = InputFile::Problem::CannotRead;
            break;
        }
        if (got == 0) {
            break;
        }
        file.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (file.problem == InputFile::Problem::None && file.bytes.size() > limit) {
        file.problem = InputFile::Problem::TooLarge;
        file.size = file.bytes.size();
    }
    return file;
}

bool SameFile(const std::string& utf8PathA, const std::string& utf8PathB) {
    struct stat a {};
    struct stat b {};
    return ::stat(utf8PathA.c_str(), &a) == 0 && ::stat(utf8PathB.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsStandardInput(const std::string& utf8Path) {
    struct stat input {};
    struct stat named {};
    return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(utf8Path.c_str(), &named) == 0 &&
           input.st_dev == named.st_dev && input.st_ino == named.st_ino;
}

std::string BaseName(const std::string& utf8Path) {
    return utf8Path.substr(utf8Path.find_last_of('/') + 1);
}

} // namespace tolvane::files
