#include "files/InputFile.h"

#include "win32/Text.h"

#include <windows.h>

namespace tolvane::files {
namespace {

// Closes the handle when it goes out of scope.
struct Handle {
    HANDLE value;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

HANDLE OpenToRead(const std::string& utf8Path) {
    return CreateFileW(win32::Widen(utf8Path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The system's own words for its last error.
std::string LastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(code) : win32::Narrow(words);
}

} // namespace

InputFile ReadInputFile(const std::string& utf8Path, std::size_t limit) {
    InputFile file;
    const DWORD attributes = GetFileAttributesW(win32::Widen(utf8Path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file.problem = InputFile::Problem::Directory;
        return file;
    }
    const Handle handle{OpenToRead(utf8Path)};
    if (handle.value == INVALID_HANDLE_VALUE) {
        file.problem = InputFile::Problem::CannotOpen;
        file.reason = LastErrorText();
        return file;
    }
    if (GetFileType(handle.value) == FILE_TYPE_CHAR) {
        file.problem = InputFile::Problem::Device;
        return file;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle.value, &size)) {
        file.size = static_cast<std::size_t>(size.QuadPart);
        if (file.size > limit) {
            file.problem = InputFile::Problem::TooLarge;
            return file;
        }
        file.bytes.reserve(file.size);
    }
    char buffer[1 << 16];
    while (file.bytes.size() <= limit) {
        DWORD got = 0;
        if (!ReadFile(handle.value, buffer, sizeof buffer, &got, nullptr)) {
            file.problem = InputFile::Problem::CannotRead;
            return file;
        }
        if (got == 0) {
            break;
        }
        file.bytes.append(buffer, got);
    }
    if (file.bytes.size() > limit) {
        file.problem = InputFile::Problem::TooLarge;
        file.size = file.bytes.size();
    }
    return file;
}

bool SameFile(const std::string& utf8PathA, const std::string& utf8PathB) {
    const Handle a{OpenToRead(utf8PathA)};
    const Handle b{OpenToRead(utf8PathB)};
    BY_HANDLE_FILE_INFORMATION infoA{};
    BY_HANDLE_FILE_INFORMATION infoB{};
    return a.value != INVALID_HANDLE_VALUE && b.value != INVALID_HANDLE_VALUE &&
           GetFileInformationByHandle(a.value, &infoA) &&
           GetFileInformationByHandle(b.value, &infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
}

bool IsStandardInput(const std::string& utf8Path) {
    const Handle named{OpenToRead(utf8Path)};
    BY_HANDLE_FILE_INFORMATION input{};
    BY_HANDLE_FILE_INFORMATION info{};
    // A console or a pipe on standard input has no file information.
    return named.value != INVALID_HANDLE_VALUE &&
           GetFileInformationByHandle(GetStdHandle(STD_INPUT_HANDLE), &input) &&
           GetFileInformationByHandle(named.value, &info) &&
           input.dwVolumeSerialNumber == info.dwVolumeSerialNumber &&
           input.nFileIndexHigh == info.nFileIndexHigh && input.nFileIndexLow == info.nFileIndexLow;
}

std::string BaseName(const std::string& utf8Path) {
    return utf8Path.substr(utf8Path.find_last_of("/\\") + 1);
}

} // namespace tolvane::files
