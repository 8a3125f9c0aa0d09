/*
 * Gives each test an environment of its own: SetUp records the listed variables and clears them
 * before it points HOME at a new directory, and TearDown deletes that directory, then replays the
 * record.
 */
#pragma once

// A fresh temporary folder as HOME, with the XDG variables and TMPDIR unset; everything is put
// back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zeb::testing {

class TempHome : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        // TMPDIR is already unset at this point, so a value from the caller's environment no
        // longer steers where the folder goes.
        std::string pattern = (std::filesystem::temp_directory_path() / "zeb-home-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
    }

    void TearDown() override {
        std::filesystem::remove_all(home_);
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                // The saved nullopt keeps "was not set" apart from "was empty", and the former is
                // restored by unsetting.
                unsetenv(name.c_str());
            }
        }
    }

    static constexpr const char* kVariables[] = {
        "HOME",   "XDG_DATA_HOME",     "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
        "TMPDIR", "CHROME_CONFIG_HOME"};
    std::map<std::string, std::optional<std::string>> saved_;
    std::filesystem::path home_;
};

}  // namespace zeb::testing
