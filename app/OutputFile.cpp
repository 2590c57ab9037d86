#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace tolvane {
namespace {

std::string Describe(const std::filesystem::path& path, const char* what, int error) {
    std::string message = std::string(what) + " " + path.string();
    if (error != 0) {
        message += ": " + std::generic_category().message(error);
    }
    return message;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    std::random_device random;
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string suffix = ".tmp-";
    for (int i = 0; i < 12; ++i) {
        suffix.push_back(kDigits[random() % kDigits.size()]);
    }
    std::filesystem::path temporary = target;
    temporary += suffix;
    return temporary;
}

} // namespace

std::string ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = TemporaryBeside(target);
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return Describe(target, "cannot write", errno);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            const int error = errno;
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Describe(target, "cannot write", error);
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Describe(target, "cannot replace", renamed.value());
    }
    return {};
}

} // namespace tolvane
