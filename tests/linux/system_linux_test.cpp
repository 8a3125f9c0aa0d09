/*
 * Checks the system_ functions of the platform layer on Linux: where the temporary and data
 * folders are, facts about the process, error texts, and file operations. Environment variables
 * are the input of the folder tests and files under the fixture's home_ that of the rest. A file
 * operation returns nullopt on success and the system's message on failure, so most checks compare
 * it with one of the two.
 */
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/system.h"
#include "temp_home.h"

namespace zeb {
namespace {

using TempHome = testing::TempHome;
using SystemLinux = TempHome;

// Gives the raw bytes, or empty text if the file cannot be opened.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SystemLinux, TempDirPrefersTheUsersRuntimeFolder) {
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/tmp"));
    setenv("TMPDIR", "/var/tmp/jana", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/var/tmp/jana"));
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/run/user/1000"));
    // An empty variable counts as unset, so the choice falls back to TMPDIR. The full order is
    // XDG_RUNTIME_DIR, TMPDIR, /tmp.
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/var/tmp/jana"));
}

TEST_F(SystemLinux, UserDataDirFromXdgOrHome) {
    auto from_home = system_user_data_dir();
    ASSERT_TRUE(from_home) << from_home.error;
    EXPECT_EQ(*from_home.value, home_ / ".local" / "share");

    // A relative path is ignored and the folder under HOME is used instead.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(*system_user_data_dir().value, home_ / ".local" / "share");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(*system_user_data_dir().value, std::filesystem::path("/srv/data"));

    // With both variables gone there is nothing to derive a folder from, so the result carries an
    // error in place of a value.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    auto missing = system_user_data_dir();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error, "HOME není nastaveno");
}

TEST_F(SystemLinux, ProcessFacts) {
    auto executable = system_executable_path();
    ASSERT_TRUE(executable) << executable.error;
    EXPECT_TRUE(std::filesystem::path(*executable.value).is_absolute());
    // The name of the test program itself; renaming the build target means changing it here.
    EXPECT_EQ(std::filesystem::path(*executable.value).filename(), "zeb_linux_tests");
    EXPECT_EQ(system_process_id(), static_cast<uint32_t>(getpid()));
    EXPECT_EQ(system_env("HOME"), home_.string());
    EXPECT_EQ(system_env("XDG_DATA_HOME"), std::nullopt);

    const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t now = system_now_ms();
    // The clock is read before the call, so the result can't be smaller; a minute of slack covers
    // a slow machine while still catching a wrong unit.
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 60'000);
}

TEST_F(SystemLinux, ErrorTextIsTheSystemMessageWithTheCode) {
    EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(system_error_text(13), "Permission denied (os error 13)");
}

TEST_F(SystemLinux, AppendCreatesAPrivateFileAndAppends) {
    const auto log = home_ / "zeb-overlay.log";
    EXPECT_EQ(system_append_file(log, "one\n"), std::nullopt);
    EXPECT_EQ(system_append_file(log, "two\n"), std::nullopt);
    EXPECT_EQ(read_text(log), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(stat(log.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST_F(SystemLinux, AppendNeverFollowsALink) {
    const auto target = home_ / "elsewhere";
    std::ofstream(target) << "keep\n";
    std::filesystem::create_symlink(target, home_ / "zeb-overlay.log");
    // Error 40 is ELOOP on Linux. The target's text is checked too, as an error reported after
    // writing would not do.
    EXPECT_EQ(system_append_file(home_ / "zeb-overlay.log", "planted\n"),
              "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_text(target), "keep\n");
}

TEST_F(SystemLinux, FilesAreCreatedReplacedAndRemoved) {
    const auto folder = home_ / "a" / "b";
    EXPECT_EQ(system_create_dirs(folder), std::nullopt);
    EXPECT_EQ(system_create_dirs(folder), std::nullopt) << "an existing folder is fine";
    // The first text is longer on purpose: overwriting without truncating would leave "second
    // longer text".
    EXPECT_EQ(system_write_file(folder / "m.json", "first, longer text"), std::nullopt);
    EXPECT_EQ(system_write_file(folder / "m.json", "second"), std::nullopt);
    EXPECT_EQ(read_text(folder / "m.json"), "second");
    EXPECT_EQ(system_remove_file(folder / "m.json"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "m.json"));
    // Removing a file that is not there is reported, not passed over.
    EXPECT_EQ(system_remove_file(folder / "m.json"), "No such file or directory (os error 2)");

    std::ofstream(home_ / "plain") << "x";
    EXPECT_EQ(system_create_dirs(home_ / "plain" / "sub"), "Not a directory (os error 20)");
    // Writing doesn't create the parent folder; that takes system_create_dirs first.
    EXPECT_EQ(system_write_file(home_ / "missing" / "m.json", "x"),
              "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zeb
