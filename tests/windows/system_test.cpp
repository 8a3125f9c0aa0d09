/*
 * Runs the logging and system calls against real files, environment variables and the clock, and
 * checks the outcome with plain file reads and Win32 calls. The log tests point TMP at a folder of
 * their own before they write, so the lines land in a zeb-overlay.log that no other test sees. In
 * those tests the folder is declared before the override, so the override object is destroyed
 * first. File operations report failure as an optional text, where no value means success, while
 * the path lookups return a result with an error beside its value.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "host/log.h"
#include "platform/system.h"
#include "win_test_support.h"

namespace zeb {
namespace {

using wintest::ScopedEnv;
using wintest::TempFolder;

// Binary mode hands back the bytes as stored, so a carriage return in the file stays visible to
// the tests. A file that cannot be opened gives empty text, not a failure.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Windows looks at TMP before any other variable when it names the temporary folder, so overriding
// this one is enough.
TEST(SystemWindows, TempDirIsWhatTheSystemNamesWithItsSeparator) {
    TempFolder folder;
    ScopedEnv tmp(L"TMP", folder.path.wstring());
    auto dir = system_temp_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->wstring(), folder.path.wstring() + L"\\");
}

TEST(SystemWindows, LogLinesAppendInTheTemporaryFolder) {
    TempFolder folder;
    ScopedEnv tmp(L"TMP", folder.path.wstring());
    const auto log = folder.path / "zeb-overlay.log";
    // The unnamed stream is destroyed at the end of this statement, so the old line is on disk and
    // the file closed before write_log opens it.
    std::ofstream(log, std::ios::binary) << "older line\n";
    write_log("first");
    // A line break inside the text is kept, and the process id prefix stands only before the first
    // part.
    write_log("zwei\nZeilen");
    const std::string pid = std::to_string(GetCurrentProcessId());
    const std::string text = read_text(log);
    ASSERT_TRUE(text.starts_with("older line\n")) << text;
    EXPECT_NE(text.find(" [" + pid + "] first\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" [" + pid + "] zwei\nZeilen\n")) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "no line-end translation";
}

// Another process may hold the log open for reading, writing and deleting; each line still
// lands at the end, after what the other handle wrote.
TEST(SystemWindows, LogSharesTheFileAndAppendsAfterOtherWriters) {
    TempFolder folder;
    ScopedEnv tmp(L"TMP", folder.path.wstring());
    const auto log = folder.path / "zeb-overlay.log";
    // CREATE_NEW makes the empty file here and fails if there is one already. The three share
    // flags are what let write_log open the file while this handle stays open.
    HANDLE other = CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    write_log("one");
    DWORD written = 0;
    // This handle has its own position, still 0 after write_log made the file longer. Without the
    // seek the six bytes would overwrite the start of the first line.
    SetFilePointer(other, 0, nullptr, FILE_END);
    ASSERT_TRUE(WriteFile(other, "other\n", 6, &written, nullptr));
    write_log("two");
    CloseHandle(other);
    const std::string text = read_text(log);
    const auto one = text.find("] one\n");
    const auto mid = text.find("other\n");
    const auto two = text.find("] two\n");
    ASSERT_NE(one, std::string::npos) << text;
    ASSERT_NE(two, std::string::npos) << text;
    // If the other writer's line were lost, mid would be npos, the largest value, and the second
    // comparison would fail.
    EXPECT_LT(one, mid);
    EXPECT_LT(mid, two);
}

// A writer that kept its handle to the deleted file would lose the second line, since nothing
// would be found under the name any more.
TEST(SystemWindows, LogFileDeletedBetweenLinesIsMadeAgain) {
    TempFolder folder;
    ScopedEnv tmp(L"TMP", folder.path.wstring());
    const auto log = folder.path / "zeb-overlay.log";
    write_log("before");
    ASSERT_TRUE(DeleteFileW(log.c_str()));
    write_log("after");
    EXPECT_TRUE(read_text(log).ends_with("] after\n"));
    EXPECT_EQ(read_text(log).find("before"), std::string::npos);
}

TEST(SystemWindows, LogRefusesALinkInItsPlace) {
    TempFolder folder;
    const auto target = folder.path / "elsewhere.txt";
    std::ofstream(target, std::ios::binary) << "kept\n";
    const auto link = folder.path / "zeb-overlay.log";
    // Making a link takes a privilege or developer mode on Windows, so a refusal skips the test
    // and does not fail it.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0)) {
        GTEST_SKIP() << "this system makes no symbolic links (error " << GetLastError() << ")";
    }
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "Wine makes a link it cannot read the attributes of (error "
                     << GetLastError() << "), yet opens through it: not checkable here";
    }
    // Both halves count: the call has to report the refusal, and the file behind the link has to
    // keep its text.
    EXPECT_TRUE(system_append_file(link, "planted\n").has_value());
    EXPECT_EQ(read_text(target), "kept\n");
}

TEST(SystemWindows, UserDataDirComesFromLocalAppData) {
    {
        ScopedEnv local(L"LOCALAPPDATA", L"C:\\Users\\Jiří\\AppData\\Local");
        auto dir = system_user_data_dir();
        ASSERT_TRUE(dir) << dir.error;
        EXPECT_EQ(dir.value->wstring(), L"C:\\Users\\Jiří\\AppData\\Local");
    }
    // An unset variable and an empty one give the same failure, whose error text is just the
    // variable's name.
    for (const auto& value : {std::optional<std::wstring>{}, std::optional<std::wstring>{L""}}) {
        ScopedEnv local(L"LOCALAPPDATA", value);
        auto dir = system_user_data_dir();
        EXPECT_FALSE(dir);
        EXPECT_EQ(dir.error, "LOCALAPPDATA");
    }
}

TEST(SystemWindows, ExecutablePathIsThisProgramInUtf8) {
    wchar_t own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, own, MAX_PATH), 0U);
    auto path = system_executable_path();
    ASSERT_TRUE(path) << path.error;
    // The char8_t string makes std::filesystem read the bytes as UTF-8; a plain char string would
    // be read in the process's narrow code page and could garble other letters.
    EXPECT_EQ(std::filesystem::path(std::u8string(path.value->begin(), path.value->end())),
              std::filesystem::path(own));
    EXPECT_TRUE(path.value->ends_with("zeb_windows_tests.exe")) << *path.value;
}

// GetEnvironmentVariableW gives length 0 for an absent variable and for an empty one; only the
// last error tells them apart.
TEST(SystemWindows, EnvironmentTellsAbsentFromEmptyAndKeepsUnicode) {
    ScopedEnv absent(L"ZEB_TEST_ABSENT", std::nullopt);
    ScopedEnv empty(L"ZEB_TEST_EMPTY", L"");
    ScopedEnv czech(L"ZEB_TEST_CZECH", L"Přehled – ž");
    EXPECT_EQ(system_env("ZEB_TEST_ABSENT"), std::nullopt);
    EXPECT_EQ(system_env("ZEB_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(system_env("ZEB_TEST_CZECH"), std::optional<std::string>("Přehled – ž"));
}

TEST(SystemWindows, ProcessIdAndClock) {
    EXPECT_EQ(system_process_id(), GetCurrentProcessId());
    auto wall_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = wall_ms();
    const int64_t now = system_now_ms();
    const int64_t after = wall_ms();
    // One millisecond of slack on each side allows for a different rounding: with before at 1000,
    // a reading of 999 still passes.
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, after + 1);
}

TEST(SystemWindows, ErrorTextIsTheSystemMessageWithTheCode) {
    const std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
    EXPECT_GT(text.size(), std::string(" (os error 2)").size());
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // A known code must not fall back to the text for unknown ones, which the next check expects
    // for 0x2FFFFFFF, 805306367 in decimal.
    EXPECT_NE(text.find("unknown error"), 0U) << text;
    EXPECT_EQ(system_error_text(0x2FFFFFFF), "unknown error (os error 805306367)");
}

TEST(SystemWindows, FoldersFilesAndReadOnlyRemoval) {
    TempFolder folder;
    const auto deep = folder.path / "a" / "b" / "c";
    EXPECT_EQ(system_create_dirs(deep), std::nullopt);
    EXPECT_EQ(system_create_dirs(deep), std::nullopt) << "an existing folder is fine";
    const auto file = deep / "m.json";
    EXPECT_EQ(system_write_file(file, "long content"), std::nullopt);
    // The second text is shorter on purpose: written over the first without truncation, it would
    // leave "shortcontent".
    EXPECT_EQ(system_write_file(file, "short"), std::nullopt);
    EXPECT_EQ(read_text(file), "short");
    // A file stands where a parent folder would be needed, so the folder cannot be made.
    auto blocked = system_create_dirs(file / "below");
    ASSERT_TRUE(blocked);
    EXPECT_NE(blocked->find("(os error "), std::string::npos) << *blocked;

    // DeleteFileW refuses a read-only file, so the removal has to deal with the attribute first.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(system_remove_file(file), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    auto missing = system_remove_file(file);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->ends_with("(os error 2)")) << *missing;
}

}  // namespace
}  // namespace zeb
