#pragma once

// Path helpers the platforms' WriteOutputFile share.

#include <random>
#include <string>
#include <string_view>

namespace tolvane::output_file {

// The folder holding `path`, as the system calls take it ("." when the path
// names none). `separators` are the platform's.
inline std::string FolderOf(const std::string& path, const char* separators) {
    const std::size_t slash = path.find_last_of(separators);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

inline std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder == ".") {
        return name;
    }
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// How a message shows a folder: with its slash, "ro/".
inline std::string FolderShown(const std::string& folder) {
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder : folder + "/";
}

// A short name, so that a name near the file system's limit still leaves room.
inline std::string TemporaryName() {
    static std::random_device random;
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuv";
    std::string name = ".tolvane-";
    for (int i = 0; i < 6; ++i) {
        name.push_back(kDigits[random() % kDigits.size()]);
    }
    return name;
}

} // namespace tolvane::output_file
