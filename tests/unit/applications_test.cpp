/*
 * Runs the whole program through run_program with different command lines, against the fake
 * platform, and checks the returned status, the text on the two streams, the recorded platform
 * calls and the state left in the fake world. The fixture's hooks stand in for the host: they note
 * what they were handed and answer with values a case can predict. A case prepares the world
 * first, then runs, then reads the results. Cases that run under a second set of conditions call
 * SetUp again in between, which renews the world but not the fixture's own records and streams.
 */
#include "main/applications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fixtures/fixture_pages.h"
#include "main/shell_config.h"
#include "register/registration.h"
#include "register/registration_scopes.h"

namespace zeb {
namespace {

using ::testing::ElementsAre;

class Applications : public ::testing::Test {
  protected:
    // Also called by hand in the middle of some cases. It leaves starts_, shortcuts_,
    // start_failure_ and both streams as they were, so a case that compares a stream again has to
    // empty it itself.
    void SetUp() override {
        fake::reset();
        fake::with_world([](fake::World& w) {
            // A fixed directory makes the manifest's path predictable; the unregistration case
            // expects that path in its remove_file call.
            w.user_data_dir = Expected<std::filesystem::path>::ok("/home/jana/.local/share");
        });
        // Clearing the calls here drops those recorded before the host start. start_failure_ is
        // read when the hook runs, so a case may set it at any time before its run.
        hooks_.start = [this](const std::optional<DemoRequest>& demo) {
            fake::clear_calls();
            starts_.push_back(demo);
            return start_failure_;
        };
        // Only the key code is kept: Ctrl with KeyD is noted as "KeyD".
        hooks_.on_shortcut = [this](const Hotkey& hotkey, KeyEvent) {
            shortcuts_.push_back(hotkey.code);
        };
        // The reply joins both arguments, so "overlay" and "cmd_stroke" come back as "overlay
        // cmd_stroke" and a lost or swapped one would show.
        hooks_.page_commands = [](const std::string& label, const std::string& name,
                                  const std::string&) {
            return CommandReply::ok(label + " " + name);
        };
    }

    // The hooks are handed over as a callable that returns a copy of hooks_. The copies still
    // point to this fixture, so they must not be called after it is gone.
    int run(const std::vector<std::string>& args) {
        return run_program(
            args, shell_config(fixture_pages()), [this] { return hooks_; }, out_, err_);
    }

    HostHooks hooks_;
    // One entry for each host start: empty for a start without a demo, set for --demo.
    std::vector<std::optional<DemoRequest>> starts_;
    std::vector<std::string> shortcuts_;
    // Empty by default, which lets the host start succeed.
    Failure start_failure_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(Applications, HostModeInstallsTheHandlersBuildsAndStarts) {
    fake::with_world([](fake::World& w) { w.exit_code = 0; });
    EXPECT_EQ(run({"chrome-extension://gkfjdolhpameibcnkojhgdcplbfameni/"}), 0);

    ASSERT_EQ(starts_.size(), 1U);
    EXPECT_FALSE(starts_[0].has_value());
    // The run has already returned; the handlers it installed remain in the fake world and can
    // still be triggered.
    fake::press(Hotkey{kModCtrl, "KeyD"});
    EXPECT_THAT(shortcuts_, ElementsAre("KeyD"));
    auto reply = fake::command("overlay", "cmd_stroke", nlohmann::json::object());
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, "overlay cmd_stroke");
    fake::with_world([](fake::World& w) {
        // A failed ASSERT leaves only this lambda, so the check of err_ below still runs.
        ASSERT_TRUE(w.config);
        EXPECT_EQ(w.config->identifier, "cz.quorvel.zeb-overlay");
        EXPECT_TRUE(w.config->serve("/index.html"));
        // The fixture's start hook makes no window, so one found here would come from run_program
        // itself.
        EXPECT_TRUE(w.windows.empty());
    });
    EXPECT_EQ(err_.str(), "");
}

// Asking for the usage or the version prints it and does nothing else: no registration, no
// window.
TEST_F(Applications, HelpAndVersionPrintAndTouchNothing) {
    struct Case {
        std::string arg;
        std::string first_line;
    };
    for (const auto& c :
         std::vector<Case>{{"--help",
                            "Použití: zeb-overlay [--unregister | --status | --demo [ŠTÍTEK] | "
                            "--help | --version]\n"},
                           {"--version", std::string("zeb-overlay (Quorvel Overlay) ") +
                                             ZEB_EXPECTED_VERSION + "\n"}}) {
        SCOPED_TRACE(c.arg);
        SetUp();
        // Without this the second round would compare its first line with the usage text left from
        // the first.
        out_.str("");
        EXPECT_EQ(run({c.arg}), 0);
        EXPECT_TRUE(out_.str().starts_with(c.first_line)) << out_.str();
        EXPECT_EQ(err_.str(), "");
        EXPECT_THAT(fake::calls(), ::testing::IsEmpty());
        EXPECT_TRUE(starts_.empty());
    }
}

TEST_F(Applications, TheLoopsExitCodeIsTheRunsStatus) {
    fake::with_world([](fake::World& w) { w.exit_code = 3; });
    EXPECT_EQ(run({"--demo"}), 3);
}

TEST_F(Applications, DemoModeHandsTheLabelToHostStart) {
    EXPECT_EQ(run({"--demo", "window:7:0"}), 0);
    ASSERT_EQ(starts_.size(), 1U);
    ASSERT_TRUE(starts_[0].has_value());
    EXPECT_EQ(starts_[0]->label, "window:7:0");

    // No SetUp in between, so this start is added as the second entry. Without a label the request
    // is still present, only its label is empty.
    EXPECT_EQ(run({"--demo"}), 0);
    ASSERT_EQ(starts_.size(), 2U);
    ASSERT_TRUE(starts_[1].has_value());
    EXPECT_FALSE(starts_[1]->label.has_value());
}

TEST_F(Applications, HostStartUpFailuresAreFatal) {
    fake::with_world([](fake::World& w) { w.build_failure = "no display"; });
    EXPECT_NE(run({"chrome-extension://x/"}), EXIT_SUCCESS);
    EXPECT_EQ(err_.str(), "failed to start overlay: no display\n");
    // The failed build comes before the start hook, which is therefore not reached.
    EXPECT_TRUE(starts_.empty());

    // Removes the build failure, which would otherwise end this run before the start hook could
    // refuse.
    SetUp();
    err_.str("");
    start_failure_ = "tray refused";
    EXPECT_NE(run({"--demo"}), EXIT_SUCCESS);
    EXPECT_EQ(err_.str(), "failed to start overlay: tray refused\n");
}

TEST_F(Applications, RegistrationOpensTheStatusWindowWithTheRecord) {
    EXPECT_EQ(run({}), 0);

    auto window = fake::window("status");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->options.page, "status.html");
    EXPECT_EQ(window->options.title, "Quorvel Overlay");
    EXPECT_EQ(window->options.width, 600);
    EXPECT_EQ(window->options.height, 340);
    EXPECT_FALSE(window->options.resizable);
    EXPECT_TRUE(window->options.visible);
    EXPECT_TRUE(window->options.decorations);
    EXPECT_FALSE(window->options.transparent);
    // Registers a second time to get the record to compare with, so the count of three browser
    // entries below also shows that registering again adds none.
    EXPECT_EQ(window->options.init_script, status_script(register_host()));
    EXPECT_TRUE(starts_.empty()) << "no host start-up in this mode";
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.browser_entries.size(), 3U);
        EXPECT_FALSE(w.command_handler) << "no page commands in this mode";
        EXPECT_FALSE(w.hotkey_handler) << "no shortcuts in this mode";
    });
}

TEST_F(Applications, FailedRegistrationIsShownNotFatal) {
    fake::with_world(
        [](fake::World& w) { w.user_data_dir = Expected<std::filesystem::path>::fail("HOME"); });
    // An argument the program does not know leads to registration, as an empty command line does.
    EXPECT_EQ(run({"--foo"}), 0);
    EXPECT_EQ(
        fake::window("status")->options.init_script,
        R"(window.__ZEB_STATUS = {"ok":false,"title":"Registrace selhala: HOME není nastaveno","lines":[],"notes":[]};)");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(Applications, UnregistrationRemovesAndShowsTheStatus) {
    // Gives the run something to remove; the calls this makes are then cleared so that the exact
    // list below holds only the run's own.
    register_host();
    fake::clear_calls();
    EXPECT_EQ(run({"--unregister"}), 0);
    EXPECT_THAT(
        fake::calls(),
        ElementsAre("browser_unregister Chrome cz.quorvel.zeb_overlay",
                    "browser_unregister Edge cz.quorvel.zeb_overlay",
                    "browser_unregister Chromium cz.quorvel.zeb_overlay",
                    "remove_file /home/jana/.local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json",
                    "shell_build cz.quorvel.zeb-overlay", "shell_run", "create_window status"));
    EXPECT_EQ(
        fake::window("status")->options.init_script,
        R"(window.__ZEB_STATUS = {"ok":true,"title":"Registrace odstraněna","lines":[],"notes":[]};)");
}

// --status shows both scopes and changes nothing: no entry, no file.
TEST_F(Applications, StatusShowsTheRegistrationsAndRegistersNothing) {
    fake::with_world([](fake::World& w) {
        w.machine_registration = FoundRegistration{
            .manifest = "C:/Program Files/Quorvel Overlay/cz.quorvel.zeb_overlay.json",
            .browsers = {"Chrome", "Edge", "Chromium"}};
    });
    EXPECT_EQ(run({"--status"}), 0);
    EXPECT_THAT(fake::calls(), ElementsAre("shell_build cz.quorvel.zeb-overlay", "shell_run",
                                           "create_window status"));
    EXPECT_EQ(fake::window("status")->options.init_script,
              status_script(registrations_record(find_registrations())));
    // The comparison above builds its expected text from the same lookup, so it would pass even if
    // both sides missed the machine's registration. This pins the text shown for it.
    EXPECT_NE(fake::window("status")->options.init_script.find(
                  "Overlay je nainstalovaný pro všechny uživatele"),
              std::string::npos);
}

// The installer's step writes the manifest beside the program, naming it, and opens nothing.
TEST_F(Applications, WriteManifestWritesBesideTheProgramWithoutAWindow) {
    EXPECT_EQ(run({"--write-manifest"}), 0);
    const auto file = std::filesystem::path("/opt/zeb") / "cz.quorvel.zeb_overlay.json";
    // The exact list also proves that no shell was built and no loop run.
    EXPECT_THAT(fake::calls(), ElementsAre("write_file " + file.generic_string()));
    fake::with_world([&](fake::World& w) {
        EXPECT_EQ(w.files.at(file), manifest_text("/opt/zeb/zeb-overlay"));
    });
    EXPECT_EQ(err_.str(), "");

    SetUp();
    fake::with_world([](fake::World& w) { w.write_failure = "Access is denied. (os error 5)"; });
    EXPECT_EQ(run({"--write-manifest"}), EXIT_FAILURE);
    EXPECT_EQ(err_.str(), "cannot write the manifest: Access is denied. (os error 5)\n");
    EXPECT_FALSE(fake::window("status"));
}

TEST_F(Applications, StatusStartUpFailuresAreFatal) {
    fake::with_world([](fake::World& w) { w.build_failure = "no display"; });
    EXPECT_NE(run({"--unregister"}), EXIT_SUCCESS);
    EXPECT_EQ(err_.str(), "failed to start: no display\n");

    SetUp();
    err_.str("");
    // This failure arises later than a failed build, when the status window is made, yet it ends
    // the run with the same message prefix.
    fake::with_world([](fake::World& w) { w.window_creation_failure = "no web view runtime"; });
    EXPECT_NE(run({}), EXIT_SUCCESS);
    EXPECT_EQ(err_.str(), "failed to start: no web view runtime\n");
}

}  // namespace
}  // namespace zeb
