/*
 * Tests the system_* functions against the real Linux file system and process, inside the
 * fixture's home folder. One group covers lookups: folders from environment variables, the
 * executable, process id, clock and error texts. The other covers writing, where success is an
 * empty optional and failure is the system's message with its code. Appending is the strict path,
 * refusing links, FIFOs and files of others, while system_write_file replaces a file whole or
 * leaves it as it was.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/system.h"
#include "temp_home.h"

namespace zeb {
namespace {

using TempHome = testing::TempHome;
using SystemLinux = TempHome;

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order is XDG_RUNTIME_DIR, then TMPDIR, then /tmp. A variable set to an empty string counts
// as unset, so the last step falls back to TMPDIR.
TEST_F(SystemLinux, TempDirPrefersTheUsersRuntimeFolder) {
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/tmp"));
    setenv("TMPDIR", "/var/tmp/jana", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/var/tmp/jana"));
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/run/user/1000"));
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(system_temp_dir(), std::filesystem::path("/var/tmp/jana"));
}

TEST_F(SystemLinux, UserDataDirFromXdgOrHome) {
    auto from_home = system_user_data_dir();
    ASSERT_TRUE(from_home) << from_home.error;
    EXPECT_EQ(*from_home.value, home_ / ".local" / "share");

    // A relative XDG_DATA_HOME is ignored in favour of HOME, as if it were not set.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(*system_user_data_dir().value, home_ / ".local" / "share");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(*system_user_data_dir().value, std::filesystem::path("/srv/data"));

    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    auto missing = system_user_data_dir();
    ASSERT_FALSE(missing);
    // The error is just the name of the variable that was needed.
    EXPECT_EQ(missing.error, "HOME");
}

TEST_F(SystemLinux, ProcessFacts) {
    auto executable = system_executable_path();
    ASSERT_TRUE(executable) << executable.error;
    EXPECT_TRUE(std::filesystem::path(*executable.value).is_absolute());
    // Tied to the name of the test binary; renaming that target breaks this line.
    EXPECT_EQ(std::filesystem::path(*executable.value).filename(), "zeb_linux_tests");
    EXPECT_EQ(system_process_id(), static_cast<uint32_t>(getpid()));
    EXPECT_EQ(system_env("HOME"), home_.string());
    EXPECT_EQ(system_env("XDG_DATA_HOME"), std::nullopt);

    const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // Read after the reference time, so it can't be smaller unless the clock is set back; the
    // minute above it leaves room for a slow machine.
    const int64_t now = system_now_ms();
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
    // No access for group or others, whatever folder the log lies in.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// Fails with ELOOP, error 40, which is what open gives for a link under O_NOFOLLOW. The target
// must keep its content.
TEST_F(SystemLinux, AppendNeverFollowsALink) {
    const auto target = home_ / "elsewhere";
    std::ofstream(target) << "keep\n";
    std::filesystem::create_symlink(target, home_ / "zeb-overlay.log");
    EXPECT_EQ(system_append_file(home_ / "zeb-overlay.log", "planted\n"),
              "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_text(target), "keep\n");
}

// What may be planted at the log's place in a shared folder: nothing is written there, and
// the call returns at once.
TEST_F(SystemLinux, AppendWritesOnlyToARegularFileOfOurOwnWithOneName) {
    const auto log = home_ / "zeb-overlay.log";
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false: cannot be planted by this user
    };
    // Set by the FIFO case that has a reader and used by the loop below; -1 means that no reader
    // is open.
    int reader = -1;
    const std::vector<Case> cases = {
        {"a FIFO without a reader", [&] { return mkfifo(log.c_str(), 0666) == 0; }},
        {"a FIFO with a reader",
         [&] {
             if (mkfifo(log.c_str(), 0666) != 0) return false;
             // Without O_NONBLOCK this open would wait for a writer and the test would hang.
             reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
             return reader >= 0;
         }},
        {"a second name of another file",
         [&] {
             std::ofstream(home_ / "elsewhere") << "keep\n";
             std::filesystem::create_hard_link(home_ / "elsewhere", log);
             return true;
         }},
        {"a folder", [&] { return std::filesystem::create_directory(log); }},
        {"a world-writable file of another user",
         [&] {
             // The chown makes the file foreign: its mode lets this user write, so only a check of
             // the owner can refuse it.
             std::ofstream(log) << "keep\n";
             // Giving a file away needs root, which is how the tests run in CI.
             return chmod(log.c_str(), 0666) == 0 &&
                    chown(log.c_str(), geteuid() + 1, getegid()) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all, since the case before may have left a file, a FIFO or a folder at this path.
        std::filesystem::remove_all(log);
        std::filesystem::remove_all(home_ / "elsewhere");
        // A case that can't be set up, such as chown without root, is reported and skipped rather
        // than failed.
        if (!c.plant()) {
            std::cout << "not planted here: " << c.name << "\n";
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_NE(system_append_file(log, "planted\n"), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        if (reader >= 0) {
            char byte = 0;
            // Zero means no writer is left and -1 that nothing is waiting; only a positive count
            // would be leaked bytes.
            EXPECT_LE(read(reader, &byte, 1), 0) << "nothing reaches the reader";
            close(reader);
            reader = -1;
        }
        // Skips FIFOs and the folder: reading a FIFO without a writer would block. For the hard
        // link this reads the other file's content too, as both names share it.
        if (std::filesystem::is_regular_file(log)) {
            EXPECT_EQ(read_text(log), "keep\n");
        }
    }
}

TEST_F(SystemLinux, MissingFoldersAreCreatedPrivateAndExistingOnesKeepTheirMode) {
    std::filesystem::create_directory(home_ / "shared");
    ASSERT_EQ(chmod((home_ / "shared").c_str(), 0755), 0);
    EXPECT_EQ(system_create_dirs(home_ / "shared" / "a" / "b"), std::nullopt);
    auto mode = [](const std::filesystem::path& p) {
        struct stat info {};
        EXPECT_EQ(stat(p.c_str(), &info), 0);
        // 07777 keeps the set-id and sticky bits as well, so a stray one would show.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(home_ / "shared"), 0755U);
    EXPECT_EQ(mode(home_ / "shared" / "a"), 0700U);
    EXPECT_EQ(mode(home_ / "shared" / "a" / "b"), 0700U);
}

// A write that fails half-way (here: over the file-size limit) leaves the old content whole,
// and no temporary file behind.
TEST_F(SystemLinux, AFailedWriteLeavesTheOldFileWhole) {
    const auto file = home_ / "m.json";
    ASSERT_EQ(system_write_file(file, "old content"), std::nullopt);
    // By default SIGXFSZ ends the process; ignored, the write returns EFBIG, error 27, instead.
    auto* previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Sixteen bytes fit and the 64-byte write fails beyond them, so the failure comes after some
    // data may already be out.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failure = system_write_file(file, std::string(64, 'x'));
    // The limit holds for the whole process, so it is lifted before the checks, whose output might
    // go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(failure, "File too large (os error 27)");
    EXPECT_EQ(read_text(file), "old content");
    // One entry in the folder means m.json alone, with no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_),
                            std::filesystem::directory_iterator()),
              1);
    struct stat info {};
    ASSERT_EQ(system_write_file(file, "new"), std::nullopt);
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644U);
    EXPECT_EQ(read_text(file), "new");
}

TEST_F(SystemLinux, FilesAreCreatedReplacedAndRemoved) {
    const auto folder = home_ / "a" / "b";
    EXPECT_EQ(system_create_dirs(folder), std::nullopt);
    EXPECT_EQ(system_create_dirs(folder), std::nullopt) << "an existing folder is fine";
    EXPECT_EQ(system_write_file(folder / "m.json", "first, longer text"), std::nullopt);
    // Shorter than the first text on purpose: overwriting in place without cutting the file would
    // leave "second longer text".
    EXPECT_EQ(system_write_file(folder / "m.json", "second"), std::nullopt);
    EXPECT_EQ(read_text(folder / "m.json"), "second");
    EXPECT_EQ(system_remove_file(folder / "m.json"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "m.json"));
    // Unlike unregister_host, removing a file that isn't there is an error at this level.
    EXPECT_EQ(system_remove_file(folder / "m.json"), "No such file or directory (os error 2)");

    std::ofstream(home_ / "plain") << "x";
    EXPECT_EQ(system_create_dirs(home_ / "plain" / "sub"), "Not a directory (os error 20)");
    // Writing doesn't create missing folders; system_create_dirs has to come first.
    EXPECT_EQ(system_write_file(home_ / "missing" / "m.json", "x"),
              "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zeb
