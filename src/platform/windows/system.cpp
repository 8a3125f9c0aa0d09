#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

// 1601-01-01 to 1970-01-01 in the system clock's 100-nanosecond units.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;

Failure last_error_failure() {
    return system_error_text(static_cast<int>(GetLastError()));
}

// A variable's value; none when it does not exist (an empty value exists).
std::optional<std::wstring> wide_env(const std::wstring& name) {
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
    value.resize(length);
    return value;
}

Failure write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error_failure();
        bytes.remove_prefix(written);
    }
    return std::nullopt;
}

Failure write_and_close(HANDLE file, std::string_view bytes) {
    Failure failure = write_all(file, bytes);
    if (!CloseHandle(file) && !failure) failure = last_error_failure();
    return failure;
}

using TempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W gives a folder of the user's own also to processes running as SYSTEM; systems
// before it only have GetTempPathW.
TempPathFunction temp_path_function() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC newer = kernel ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
    if (newer) return reinterpret_cast<TempPathFunction>(reinterpret_cast<void*>(newer));
    return GetTempPathW;
}

}  // namespace

std::optional<std::filesystem::path> system_temp_dir() {
    static const TempPathFunction temp_path = temp_path_function();
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = temp_path(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, length));
}

// An empty value names no folder: the manifest would land in whatever the current folder is.
Expected<std::filesystem::path> system_user_data_dir() {
    auto local = wide_env(L"LOCALAPPDATA");
    if (!local || local->empty()) {
        return Expected<std::filesystem::path>::fail("LOCALAPPDATA");
    }
    return Expected<std::filesystem::path>::ok(std::filesystem::path(*local));
}

// The path as the system reports it, long-path prefix included.
Expected<std::string> system_executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return Expected<std::string>::fail(*last_error_failure());
        if (length < buffer.size()) {
            return Expected<std::string>::ok(
                win32::to_utf8(std::wstring_view(buffer.data(), length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> system_env(const std::string& name) {
    auto value = wide_env(win32::to_wide(name));
    if (!value) return std::nullopt;
    return win32::to_utf8(*value);
}

uint32_t system_process_id() {
    return GetCurrentProcessId();
}

int64_t system_now_ms() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    if (ticks < kUnixEpochFileTime) return 0;
    return static_cast<int64_t>((ticks - kUnixEpochFileTime) / 10000);
}

Failure system_create_dirs(const std::filesystem::path& dir) {
    if (CreateDirectoryW(dir.c_str(), nullptr)) return std::nullopt;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        DWORD attributes = GetFileAttributesW(dir.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::nullopt;
        }
        return system_error_text(static_cast<int>(error));
    }
    if (error != ERROR_PATH_NOT_FOUND || dir.parent_path() == dir || !dir.has_relative_path()) {
        return system_error_text(static_cast<int>(error));
    }
    if (auto failure = system_create_dirs(dir.parent_path())) return failure;
    if (CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    return last_error_failure();
}

Failure system_write_file(const std::filesystem::path& file, std::string_view bytes) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error_failure();
    return write_and_close(handle, bytes);
}

// A read-only file refuses the plain delete; the attribute is cleared and the delete repeated.
Failure system_remove_file(const std::filesystem::path& file) {
    if (DeleteFileW(file.c_str())) return std::nullopt;
    if (GetLastError() != ERROR_ACCESS_DENIED) return last_error_failure();
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        return system_error_text(ERROR_ACCESS_DENIED);
    }
    if (!SetFileAttributesW(file.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)) ||
        !DeleteFileW(file.c_str())) {
        return last_error_failure();
    }
    return std::nullopt;
}

// Appending handles of several processes share the file fully: each write lands at the then
// current end, and the file may be read or deleted meanwhile. A link is refused, also one put
// in place between the look and the open (opened as itself, it shows as a link), so nothing
// planted in the folder redirects the writes.
Failure system_append_file(const std::filesystem::path& file, std::string_view bytes) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return "the log file is a link";
    }
    HANDLE handle = CreateFileW(
        file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error_failure();
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(handle);
        return "the log file is a link";
    }
    return write_and_close(handle, bytes);
}

// Frames are bytes: both streams switch to binary mode, with no line-end translation and no
// end-of-file character. Child processes get standard error as their output and inherit
// neither stream, so nothing they print can reach the channel.
MessageChannel system_take_message_channel() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (in && in != INVALID_HANDLE_VALUE) SetHandleInformation(in, HANDLE_FLAG_INHERIT, 0);
    if (out && out != INVALID_HANDLE_VALUE) SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    return MessageChannel{stdin, stdout};
}

std::string system_error_text(int code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : L"unknown error";
    if (buffer) LocalFree(buffer);
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    return win32::to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zeb
