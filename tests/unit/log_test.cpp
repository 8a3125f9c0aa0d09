/*
 * Checks the log file that write_log appends to in the platform's temporary directory. Each test
 * gets its own directory, a fixed clock and a fixed process id through the fake platform, so whole
 * files can be compared as text. The failure cases show that a line which can't be written is
 * dropped without disturbing the caller.
 */
#include "host/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fake/fake_platform.h"

namespace zeb {
namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random number and the test's name keep runs that happen at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("zeb-log-" + std::to_string(std::random_device{}()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(std::filesystem::create_directories(dir_));
        fake::with_world([&](fake::World& w) {
            w.temp_dir = dir_;
            w.now_ms = 1733000000123;
            w.process_id = 777;
        });
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string log_text() const {
        std::ifstream in(dir_ / "zeb-overlay.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

TEST_F(LogTest, AppendsOneLinePerCallWithTimeAndProcessId) {
    write_log("set_draw DrawState { on: true }");
    fake::with_world([](fake::World& w) { w.now_ms = 1733000000999; });
    // A line break inside the message is written as it is, so one entry can cover two lines and
    // the second has no time or process id.
    write_log("zwei\nZeilen");
    EXPECT_EQ(log_text(),
              "1733000000123 [777] set_draw DrawState { on: true }\n"
              "1733000000999 [777] zwei\nZeilen\n");
}

TEST_F(LogTest, EmptyMessageEndsInBracketAndSpace) {
    write_log("");
    EXPECT_EQ(log_text(), "1733000000123 [777] \n");
}

TEST_F(LogTest, KeepsWhatIsAlreadyInTheFile) {
    // The unnamed stream closes at the end of this statement, so the old line is on disk before
    // write_log opens the file.
    std::ofstream(dir_ / "zeb-overlay.log", std::ios::binary) << "older line\n";
    write_log("přepnuto");
    EXPECT_EQ(log_text(), "older line\n1733000000123 [777] přepnuto\n");
}

TEST_F(LogTest, FailingAppendIsDroppedSilently) {
    fake::with_world([](fake::World& w) { w.append_failure = "disk full"; });
    write_log("lost");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zeb-overlay.log"));
}

TEST_F(LogTest, NoTemporaryDirectoryDropsTheLine) {
    // The directory itself still exists; only the platform's answer is gone.
    fake::with_world([](fake::World& w) { w.temp_dir.reset(); });
    write_log("lost");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zeb-overlay.log"));
}

}  // namespace
}  // namespace zeb
