/*
 * Runs register_host and unregister_host on the fixture's home folder, then compares the files,
 * links and launchers on disk and the returned StatusRecord with what is expected. Registering
 * writes one manifest into the data folder and then an entry per browser: a symbolic link to that
 * manifest, or for a Flatpak browser a manifest and launcher of its own. Unregistering takes back
 * only entries that still look as registration made them. The environment variables steer where
 * both look, so tests set them before the calls. The last test covers write_log, which puts its
 * file in the runtime folder.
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

// A file that can't be opened gives an empty string, the same as an empty file, so callers compare
// with non-empty text. Links are followed.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RegistrationLinux, RegisterWritesTheManifestAndLinksEveryBrowser) {
    const auto manifest = home_ / ".local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json";
    // The second run meets the manifest and links of the first and must succeed with the same
    // result.
    for (int run = 0; run < 2; ++run) {
        StatusRecord record = register_host();
        ASSERT_TRUE(record.ok) << record.title;
        EXPECT_EQ(record.lines.at(2), "Manifest: " + manifest.string());
    }

    // The manifest must name the running executable, here the test binary itself.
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
    // Only the files go: the manifest's folder stays, and so do the browsers' NativeMessagingHosts
    // folders, which must end up empty.
    EXPECT_FALSE(std::filesystem::exists(manifest));
    EXPECT_TRUE(std::filesystem::is_directory(manifest.parent_path()));
    for (const char* browser : {"google-chrome", "microsoft-edge", "chromium"}) {
        const auto folder = home_ / ".config" / browser / "NativeMessagingHosts";
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    }
}

// Both XDG variables move their folder away from the home defaults. A plain file already sits
// where the Chromium link belongs, and registering must put the link in its place instead of
// failing or keeping the file.
TEST_F(RegistrationLinux, AnOldEntryIsReplacedAndXdgFoldersAreHonoured) {
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "conf").c_str(), 1);
    const auto stale = home_ / "conf/chromium/NativeMessagingHosts/cz.quorvel.zeb_overlay.json";
    std::filesystem::create_directories(stale.parent_path());
    std::ofstream(stale) << "{}";

    ASSERT_TRUE(register_host().ok);
    // read_symlink throws on anything but a link, so a plain file left in place would fail the
    // test here.
    EXPECT_EQ(std::filesystem::read_symlink(stale),
              home_ / "data/ZEBOverlay/cz.quorvel.zeb_overlay.json");
}

// Relative to a browser's profile folder, so the same tail serves .config, CHROME_CONFIG_HOME and
// other roots.
constexpr const char* kEntry = "NativeMessagingHosts/cz.quorvel.zeb_overlay.json";
// Stands between a browser's name and its application id: "Chromium (Flatpak)" + kOverride +
// "org.chromium.Chromium" is one whole hint. The leading colon and the trailing space are part of
// the expected text.
constexpr const char* kOverride =
    ": aby mohl overlay spustit, zadejte jednou v terminálu: flatpak override --user "
    "--talk-name=org.freedesktop.Flatpak ";

// Registration over a home with the profile folders of the browsers found there; every path
// below is relative to HOME.
TEST_F(RegistrationLinux, RegistersEveryBrowserFoundAndUnregistersOnlyItsOwnEntries) {
    struct Case {
        std::string what;
        std::vector<std::string> folders;    // made before registering
        std::string chrome_config_home;      // relative; empty: unset
        std::string browsers;                // the status line
        std::vector<std::string> links;      // profile folders that get a link to the manifest
        std::vector<std::string> untouched;  // folders that must not be made
        std::vector<std::string> hints;
    };
    const std::vector<std::string> all_profiles = {"google-chrome-beta",
                                                   "google-chrome-unstable",
                                                   "google-chrome-canary",
                                                   "microsoft-edge-beta",
                                                   "microsoft-edge-dev",
                                                   "BraveSoftware/Brave-Browser",
                                                   "BraveSoftware/Brave-Browser-Beta",
                                                   "BraveSoftware/Brave-Browser-Nightly",
                                                   "vivaldi",
                                                   "vivaldi-snapshot",
                                                   "opera"};
    // Takes the list by value, so all_profiles stays without the prefix and can be used again;
    // "vivaldi" comes back as ".config/vivaldi".
    auto in_config = [](std::vector<std::string> folders) {
        for (auto& folder : folders) folder = ".config/" + folder;
        return folders;
    };
    // Chrome, Edge and Chromium get a link even when their folders don't exist; the eleven others
    // only when theirs was found. With everything present that makes fourteen links, matching the
    // fourteen names in the status line.
    std::vector<std::string> all_links = in_config({"google-chrome", "microsoft-edge", "chromium"});
    for (const auto& folder : in_config(all_profiles)) all_links.push_back(folder);
    // In the CHROME_CONFIG_HOME case the variable replaces .config for the Chrome channels and
    // Chromium but not for Edge or Vivaldi. That is why .config/google-chrome-unstable exists
    // there and yet is missing from the browsers line. In the Flatpak case the snap folder adds a
    // hint but no browser name, and its hint comes after those of the Flatpak browsers.
    const std::vector<Case> cases = {
        {"nothing installed",
         {},
         "",
         "Chrome, Edge, Chromium",
         in_config({"google-chrome", "microsoft-edge", "chromium"}),
         {".config/BraveSoftware", ".config/vivaldi", ".config/opera", ".config/google-chrome-beta",
          ".var"},
         {}},
        {"every channel and every other browser",
         in_config(all_profiles),
         "",
         "Chrome, Edge, Chromium, Chrome Beta, Chrome Unstable, Chrome Canary, Edge Beta, "
         "Edge Dev, Brave, Brave Beta, Brave Nightly, Vivaldi, Vivaldi Snapshot, Opera",
         all_links,
         {".var"},
         {}},
        {"CHROME_CONFIG_HOME for Chrome and Chromium",
         {"chrome-home/google-chrome-beta", ".config/google-chrome-unstable", ".config/vivaldi"},
         "chrome-home",
         "Chrome, Edge, Chromium, Chrome Beta, Vivaldi",
         {"chrome-home/google-chrome", "chrome-home/chromium", "chrome-home/google-chrome-beta",
          ".config/microsoft-edge", ".config/vivaldi"},
         {".config/google-chrome", ".config/chromium", "chrome-home/microsoft-edge"},
         {}},
        {"Flatpak browsers and the snap",
         {".var/app/org.chromium.Chromium", ".var/app/com.brave.Browser", "snap/chromium"},
         "",
         "Chrome, Edge, Chromium, Chromium (Flatpak), Brave (Flatpak)",
         in_config({"google-chrome", "microsoft-edge", "chromium"}),
         {".var/app/com.google.Chrome", ".var/app/com.microsoft.Edge"},
         {std::string("Chromium (Flatpak)") + kOverride + "org.chromium.Chromium",
          std::string("Brave (Flatpak)") + kOverride + "com.brave.Browser",
          "Chromium ze snapu tento program spustit nemůže (snap nedovolí prohlížeči spouštět "
          "programy mimo svůj sandbox). Použijte Google Chrome, Microsoft Edge nebo Chromium z "
          "balíčku deb či z Flatpaku."}},
    };
    const auto manifest = home_ / ".local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty home: profile folders left by the case before would count as
        // browsers found and change the status line and the links.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        for (const auto& folder : c.folders) std::filesystem::create_directories(home_ / folder);
        if (c.chrome_config_home.empty()) {
            unsetenv("CHROME_CONFIG_HOME");
        } else {
            setenv("CHROME_CONFIG_HOME", (home_ / c.chrome_config_home).c_str(), 1);
        }

        StatusRecord record = register_host();
        ASSERT_TRUE(record.ok) << record.title;
        EXPECT_EQ(record.lines.at(1), "Prohlížeče: " + c.browsers);
        // The browsers stand at index 1 and the manifest at index 2, so whatever follows from
        // index 3 on is a hint. The whole rest is compared, which also catches an extra hint or a
        // different order.
        EXPECT_EQ(std::vector<std::string>(record.lines.begin() + 3, record.lines.end()), c.hints);
        for (const auto& folder : c.links) {
            EXPECT_EQ(std::filesystem::read_symlink(home_ / folder / kEntry), manifest) << folder;
        }
        for (const auto& folder : c.untouched) {
            EXPECT_FALSE(std::filesystem::exists(home_ / folder)) << folder;
        }

        StatusRecord removed = unregister_host();
        EXPECT_TRUE(removed.ok);
        for (const auto& folder : c.links) {
            // symlink_status looks at the link itself. Plain exists would follow it, and with the
            // manifest already removed a link left behind would pass for gone.
            EXPECT_FALSE(
                std::filesystem::exists(std::filesystem::symlink_status(home_ / folder / kEntry)))
                << folder;
        }
    }
    unsetenv("CHROME_CONFIG_HOME");
}

// The browser in the sandbox gets a manifest of its own naming a launcher beside it, which runs
// the program on the host.
TEST_F(RegistrationLinux, AFlatpakBrowserGetsAManifestNamingALauncherOnTheHost) {
    const auto hosts =
        home_ / ".var/app/com.google.Chrome/config/google-chrome/NativeMessagingHosts";
    // The application's folder under .var/app is enough for the browser to be found; registering
    // makes the config folders below it.
    std::filesystem::create_directories(home_ / ".var/app/com.google.Chrome");
    ASSERT_TRUE(register_host().ok);

    const auto launcher = hosts / "cz.quorvel.zeb_overlay.sh";
    // Checked without following links, so a link to the shared manifest would not pass: this
    // browser must have a regular file.
    ASSERT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(hosts / "cz.quorvel.zeb_overlay.json")));
    // Same manifest text as for the other browsers, except that the path in it is the launcher's
    // and not the program's.
    EXPECT_EQ(read_text(hosts / "cz.quorvel.zeb_overlay.json"), manifest_text(launcher.string()));
    // The program's path stands in single quotes so that the shell takes it literally, and "$@"
    // hands on the browser's arguments unchanged, spaces included.
    EXPECT_EQ(read_text(launcher),
              "#!/bin/sh\n"
              "# Quorvel Overlay: the browser runs in a Flatpak sandbox; this "
              "starts the program outside.\n"
              "exec flatpak-spawn --host '" +
                  *system_executable_path().value + "' \"$@\"\n");
    EXPECT_NE(std::filesystem::status(launcher).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    ASSERT_TRUE(unregister_host().ok);
    EXPECT_TRUE(std::filesystem::is_empty(hosts));
}

// Entries the user or another program put there under this host's name stay.
TEST_F(RegistrationLinux, UnregisterLeavesEntriesItDidNotMake) {
    std::filesystem::create_directories(home_ / ".var/app/com.brave.Browser");
    ASSERT_TRUE(register_host().ok);
    // Three browsers get foreign entries in different forms: a link to another target for Chrome,
    // a plain file for Edge, and a changed manifest and launcher for Brave. Chromium keeps its own
    // link, which shows that unregistering still does its work beside them.
    const auto chrome = home_ / ".config/google-chrome" / kEntry;
    const auto elsewhere = home_ / "other.json";
    std::filesystem::remove(chrome);
    std::filesystem::create_symlink(elsewhere, chrome);
    const auto edge = home_ / ".config/microsoft-edge" / kEntry;
    // The link has to go first: opening it for writing would follow it and overwrite the shared
    // manifest instead of making a file here.
    std::filesystem::remove(edge);
    std::ofstream(edge) << "{}";
    const auto brave_hosts =
        home_ /
        ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/NativeMessagingHosts";
    std::ofstream(brave_hosts / "cz.quorvel.zeb_overlay.json") << "{}";
    std::ofstream(brave_hosts / "cz.quorvel.zeb_overlay.sh") << "#!/bin/sh\nexec true\n";

    ASSERT_TRUE(unregister_host().ok);
    EXPECT_EQ(std::filesystem::read_symlink(chrome), elsewhere);
    EXPECT_EQ(read_text(edge), "{}");
    EXPECT_EQ(read_text(brave_hosts / "cz.quorvel.zeb_overlay.json"), "{}");
    EXPECT_EQ(read_text(brave_hosts / "cz.quorvel.zeb_overlay.sh"), "#!/bin/sh\nexec true\n");
    // The one untouched entry is removed, again judged by the link itself and not by its target.
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::symlink_status(home_ / ".config/chromium" / kEntry)));
}

// Walks through three points of failure. With HOME unset there is no data folder; with
// XDG_DATA_HOME added the manifest is written but the browser folders can't be found; with a plain
// file at .config the folders can't be made. Unregistering must report success in both states
// without HOME, even with a manifest already on disk.
TEST_F(RegistrationLinux, FailuresCarryTheSystemText) {
    unsetenv("HOME");
    EXPECT_EQ(register_host().title, "Registrace selhala: HOME není nastaveno");
    EXPECT_TRUE(unregister_host().ok);
    // The manifest has a folder, the browsers' profiles have none.
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    EXPECT_EQ(register_host().title, "Registrace selhala: HOME není nastaveno");
    EXPECT_TRUE(std::filesystem::exists(home_ / "data/ZEBOverlay/cz.quorvel.zeb_overlay.json"));
    EXPECT_TRUE(unregister_host().ok);
    unsetenv("XDG_DATA_HOME");

    setenv("HOME", home_.c_str(), 1);
    // Creating folders below a plain file fails with ENOTDIR, error 20 on Linux, whose text must
    // reach the title.
    std::ofstream(home_ / ".config") << "not a folder";
    StatusRecord record = register_host();
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.title, "Registrace selhala: Not a directory (os error 20)");
    EXPECT_TRUE(
        std::filesystem::exists(home_ / ".local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json"))
        << "the manifest is written before the browsers";
}

// Nothing to remove is no error: the record reads as after a real removal.
TEST_F(RegistrationLinux, UnregisterWithoutRegistrationSucceeds) {
    StatusRecord record = unregister_host();
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(record.title, "Registrace odstraněna");
}

// A line has the form digits, space, process id in brackets, space, message. An empty message
// still gives a line, ending right after the bracket and space.
TEST_F(RegistrationLinux, LogLinesLandInTheRuntimeFolder) {
    setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
    write_log("shortcut toggle = Ctrl+Alt+KeyD -> registered");
    write_log("");
    const std::string text = read_text(home_ / "zeb-overlay.log");
    const std::string pid = "[" + std::to_string(getpid()) + "] ";
    EXPECT_NE(text.find(pid + "shortcut toggle = Ctrl+Alt+KeyD -> registered\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with(pid + "\n")) << text;
    // The first character that is no digit must be the space before the bracket, so the line
    // starts with a bare number.
    EXPECT_EQ(text.find_first_not_of("0123456789"), text.find(" ["));
}

}  // namespace
}  // namespace zeb
