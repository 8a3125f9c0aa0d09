/*
 * Runs register_host and unregister_host on real files under the fixture's home_ and checks what
 * they leave on disk: a manifest in the data folder and, for Chrome, Edge and Chromium, a symlink
 * to it. The tests steer the code through HOME and the XDG variables and compare status texts
 * literally, so a change of the Czech wording breaks them. The last test checks the format of the
 * log lines.
 */
#include <fstream>
#include <sstream>

#include "host/log.h"
#include "platform/system.h"
#include "register/registration.h"
#include "temp_home.h"

namespace zeb {
namespace {

using RegistrationLinux = testing::TempHome;

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RegistrationLinux, RegisterWritesTheManifestAndLinksEveryBrowser) {
    const auto manifest = home_ / ".local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json";
    // The second pass registers over the entries of the first, so an existing manifest and
    // existing links must not be an error.
    for (int run = 0; run < 2; ++run) {
        StatusRecord record = register_host();
        ASSERT_TRUE(record.ok) << record.title;
        EXPECT_EQ(record.lines.at(2), "Manifest: " + manifest.string());
    }

    EXPECT_EQ(read_text(manifest), manifest_text(*system_executable_path().value));
    for (const char* browser : {"google-chrome", "microsoft-edge", "chromium"}) {
        const auto link =
            home_ / ".config" / browser / "NativeMessagingHosts" / "cz.quorvel.zeb_overlay.json";
        ASSERT_TRUE(std::filesystem::is_symlink(link)) << link;
        EXPECT_EQ(std::filesystem::read_symlink(link), manifest);
        EXPECT_EQ(read_text(link), read_text(manifest));
    }

    StatusRecord removed = unregister_host();
    EXPECT_TRUE(removed.ok);
    EXPECT_FALSE(std::filesystem::exists(manifest));
    // Unregistering takes away the manifest but leaves its folder.
    EXPECT_TRUE(std::filesystem::is_directory(manifest.parent_path()));
    for (const char* browser : {"google-chrome", "microsoft-edge", "chromium"}) {
        const auto folder = home_ / ".config" / browser / "NativeMessagingHosts";
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    }
}

TEST_F(RegistrationLinux, AnOldEntryIsReplacedAndXdgFoldersAreHonoured) {
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "conf").c_str(), 1);
    // A plain file sits where the link belongs. read_symlink throws on anything but a link, so the
    // check below passes only if the file was replaced.
    const auto stale = home_ / "conf/chromium/NativeMessagingHosts/cz.quorvel.zeb_overlay.json";
    std::filesystem::create_directories(stale.parent_path());
    std::ofstream(stale) << "{}";

    ASSERT_TRUE(register_host().ok);
    EXPECT_EQ(std::filesystem::read_symlink(stale),
              home_ / "data/ZEBOverlay/cz.quorvel.zeb_overlay.json");
}

TEST_F(RegistrationLinux, FailuresCarryTheSystemText) {
    unsetenv("HOME");
    EXPECT_EQ(register_host().title, "Registrace selhala: HOME není nastaveno");
    EXPECT_TRUE(unregister_host().ok);

    setenv("HOME", home_.c_str(), 1);
    // A plain file in place of the .config folder makes the browser folders impossible to create,
    // which gives ENOTDIR, 20 on Linux.
    std::ofstream(home_ / ".config") << "not a folder";
    StatusRecord record = register_host();
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.title, "Registrace selhala: Not a directory (os error 20)");
    EXPECT_TRUE(
        std::filesystem::exists(home_ / ".local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json"))
        << "the manifest is written before the browsers";
}

TEST_F(RegistrationLinux, UnregisterWithoutRegistrationSucceeds) {
    StatusRecord record = unregister_host();
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(record.title, "Registrace odstraněna");
}

TEST_F(RegistrationLinux, LogLinesLandInTheRuntimeFolder) {
    setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
    write_log("shortcut toggle = Ctrl+Alt+KeyD -> registered");
    // An empty message still yields a line: the prefix and a newline.
    write_log("");
    const std::string text = read_text(home_ / "zeb-overlay.log");
    const std::string pid = "[" + std::to_string(getpid()) + "] ";
    EXPECT_NE(text.find(pid + "shortcut toggle = Ctrl+Alt+KeyD -> registered\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with(pid + "\n")) << text;
    // The first character that is no digit must be the space before the pid, so the file starts
    // with a bare number, as in "123 [42] text".
    EXPECT_EQ(text.find_first_not_of("0123456789"), text.find(" ["));
}

}  // namespace
}  // namespace zeb
