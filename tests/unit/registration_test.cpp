/*
 * Checks how the program registers itself with the browsers and how it undoes that, against a fake
 * platform that records calls and keeps files and browser entries in memory. Registration takes
 * the executable path and the user's data folder, writes the manifest and then enters its path for
 * each browser. The tests arrange or break the fake world, call register_host or unregister_host,
 * and compare three things: the order of the platform calls, what the world holds afterwards, and
 * the StatusRecord meant for the user. The expected texts and manifest bytes are exact, so a
 * change of wording or layout has to be made here too.
 */
#include "register/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"

namespace zeb {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;

// Written with forward slashes on every system: it is the key into the fake world's files and the
// form in which paths appear in the recorded calls. Text shown to the user is compared with
// kManifestShown instead.
constexpr const char* kManifest = "/home/jana/.local/share/ZEBOverlay/cz.quorvel.zeb_overlay.json";
// The manifest path as the system joins it: Windows puts its own separator between the parts.
const std::string kManifestShown = (std::filesystem::path("/home/jana/.local/share") /
                                    "ZEBOverlay" / "cz.quorvel.zeb_overlay.json")
                                       .string();

// Gives each test a world in which registration succeeds. The program's folder has a letter
// outside ASCII, so the ordinary cases also carry UTF-8 through the manifest and the record.
class Registration : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::with_world([](fake::World& w) {
            w.user_data_dir = Expected<std::filesystem::path>::ok("/home/jana/.local/share");
            w.executable_path = Expected<std::string>::ok("/opt/Přehled/zeb-overlay");
        });
    }
};

TEST(ExtensionIds, TwoIdsOfThirtyTwoLettersAToP) {
    for (const char* id : EXTENSION_IDS) {
        const std::string text = id;
        EXPECT_EQ(text.size(), 32U) << text;
        // The search returns npos only when no character falls outside a to p.
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnop"), std::string::npos) << text;
    }
    // One side is a std::string so that the texts are compared; two plain char pointers would
    // compare addresses.
    EXPECT_NE(std::string(EXTENSION_IDS[0]), EXTENSION_IDS[1]);
}

TEST(ManifestText, ExactBytesWithEscapedPath) {
    // The keys stand in alphabetical order with an indent of two spaces and no newline at the end.
    // Backslashes and quotes in the path are escaped, while the slash and the letters ř, í and Ž
    // stay as they are.
    EXPECT_EQ(manifest_text("C:\\Users\\Jiří \"Ž\"/ovl.exe"),
              "{\n"
              "  \"allowed_origins\": [\n"
              "    \"chrome-extension://gkfjdolhpameibcnkojhgdcplbfameni/\",\n"
              "    \"chrome-extension://lmbgpdhkoacjefnidpagnhmkbjclfeoh/\"\n"
              "  ],\n"
              "  \"description\": \"Quorvel overlay\",\n"
              "  \"name\": \"cz.quorvel.zeb_overlay\",\n"
              "  \"path\": \"C:\\\\Users\\\\Jiří \\\"Ž\\\"/ovl.exe\",\n"
              "  \"type\": \"stdio\"\n"
              "}");
}

TEST(ManifestText, ControlCharactersAreEscaped) {
    const std::string text = manifest_text("/tmp/a\tb\nc\x01");
    EXPECT_NE(text.find(R"("path": "/tmp/a\tb\nc\u0001",)"), std::string::npos) << text;
}

TEST_F(Registration, ManifestPathIsInTheUserDataFolder) {
    auto path = manifest_path();
    ASSERT_TRUE(path) << path.error;
    EXPECT_EQ(*path.value, kManifest);

    // The failure carries just the name of the unset variable, and manifest_path turns it into the
    // message for the user.
    fake::with_world(
        [](fake::World& w) { w.user_data_dir = Expected<std::filesystem::path>::fail("HOME"); });
    auto missing = manifest_path();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error, "HOME není nastaveno");
}

TEST_F(Registration, WritesTheManifestThenEveryBrowserInOrder) {
    StatusRecord record = register_host();

    // The folder has to exist before the file can be written into it, and the file is written
    // before any browser is told about it. A failed write therefore leaves no new browser entry
    // pointing at a manifest that was never made.
    EXPECT_THAT(
        fake::calls(),
        ElementsAre("create_dirs /home/jana/.local/share/ZEBOverlay",
                    std::string("write_file ") + kManifest,
                    std::string("browser_register Chrome cz.quorvel.zeb_overlay ") + kManifest,
                    std::string("browser_register Edge cz.quorvel.zeb_overlay ") + kManifest,
                    std::string("browser_register Chromium cz.quorvel.zeb_overlay ") + kManifest));
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.files.at(kManifest), manifest_text("/opt/Přehled/zeb-overlay"));
    });
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(record.title, "Overlay je zaregistrovaný v prohlížeči");
    EXPECT_THAT(record.lines,
                ElementsAre("Program: /opt/Přehled/zeb-overlay",
                            "Prohlížeče: Chrome, Edge, Chromium", "Manifest: " + kManifestShown));
    EXPECT_THAT(
        record.notes,
        ElementsAre(
            "Overlay se spustí sám, když v Meetu začnete sdílet obrazovku (rozšíření Quorvel).",
            "Když soubor přesunete jinam, spusťte ho znovu – registrace se aktualizuje.",
            "Toto okno můžete zavřít."));
}

// What the platform finds decides the list; a browser that cannot start the program is
// explained, never registered for, and the record keeps its form.
TEST_F(Registration, FoundBrowsersAreListedAndTheirHintsFollowTheFacts) {
    // The two obstacles are treated differently. The Flatpak browser is registered all the same
    // and gets a line with the command that grants the permission, ending in its sandbox name. The
    // snap one is not registered, is left out of the browser list and gets only an explanation.
    fake::with_world([](fake::World& w) {
        w.browsers = {
            {.name = "Chrome"},
            {.name = "Brave"},
            {.name = "Chromium (Flatpak)",
             .sandbox = "org.chromium.Chromium",
             .obstacle = BrowserObstacle::flatpak_permission},
            {.name = "Chromium (snap)", .obstacle = BrowserObstacle::snap_sandbox},
        };
    });
    StatusRecord record = register_host();

    ASSERT_TRUE(record.ok) << record.title;
    EXPECT_THAT(
        record.lines,
        ElementsAre("Program: /opt/Přehled/zeb-overlay",
                    "Prohlížeče: Chrome, Brave, Chromium (Flatpak)", "Manifest: " + kManifestShown,
                    AllOf(StartsWith("Chromium (Flatpak): "),
                          EndsWith("flatpak override --user "
                                   "--talk-name=org.freedesktop.Flatpak "
                                   "org.chromium.Chromium")),
                    StartsWith("Chromium ze snapu tento program spustit nemůže")));
    // The hints are added to the lines, so the notes keep their usual number.
    EXPECT_EQ(record.notes.size(), 3U);
    fake::with_world([](fake::World& w) {
        // The entries come out sorted by name, Brave before Chrome, whereas the line for the user
        // keeps the order in which the browsers were found.
        EXPECT_THAT(w.browser_entries,
                    ElementsAre(Pair("Brave", kManifest), Pair("Chrome", kManifest),
                                Pair("Chromium (Flatpak)", kManifest)));
    });
    const std::string json = status_record_json(record);
    EXPECT_TRUE(json.starts_with(R"({"ok":true,"title":)")) << json;
}

TEST_F(Registration, RunningTwiceLeavesTheSameContent) {
    StatusRecord first = register_host();
    std::string manifest;
    // Kept from the first run, because the second one writes to the same path.
    fake::with_world([&](fake::World& w) { manifest = w.files.at(kManifest); });
    StatusRecord second = register_host();
    EXPECT_EQ(status_record_json(first), status_record_json(second));
    fake::with_world([&](fake::World& w) { EXPECT_EQ(w.files.at(kManifest), manifest); });
}

TEST_F(Registration, LongPathPrefixIsCleanedFromTheExecutablePath) {
    fake::with_world([](fake::World& w) {
        // The path starts with the Windows prefix \\?\, which must appear neither in the record
        // nor in the manifest. The three bytes before .exe are U+FFFD, the replacement character;
        // it is valid UTF-8 itself, so the path is accepted and the character kept.
        w.executable_path = Expected<std::string>::ok("\\\\?\\C:\\Apps\\ovl\xEF\xBF\xBD.exe");
    });
    StatusRecord record = register_host();
    ASSERT_TRUE(record.ok) << record.title;
    EXPECT_EQ(record.lines.front(), "Program: C:\\Apps\\ovl\xEF\xBF\xBD.exe");
    fake::with_world([](fake::World& w) {
        // A raw string knows no \x escapes, so the three bytes sit in an ordinary literal between
        // two raw ones. The doubled backslashes in the raw part are the JSON escapes as they stand
        // in the file.
        EXPECT_NE(w.files.at(kManifest).find(R"("path": "C:\\Apps\\ovl)"
                                             "\xEF\xBF\xBD"
                                             R"(.exe",)"),
                  std::string::npos);
    });
}

// Bytes that are not UTF-8 cannot be written into the manifest faithfully: the registration is
// refused before anything is written, and an earlier manifest stays as it was.
TEST_F(Registration, AnExecutablePathThatIsNotUtf8IsRefusedBeforeAnythingIsWritten) {
    // Each path breaks UTF-8 in another way: 0xFF occurs in no valid text, 0xC3 needs a
    // continuation byte but is followed by a bracket, and ED A0 80 has the shape of a three-byte
    // character but encodes a surrogate, U+D800, which UTF-8 forbids.
    for (const std::string path :
         {"/opt/ovl\xff/zeb-overlay", "/opt/\xC3(/zeb-overlay", "/opt/\xED\xA0\x80/zeb-overlay"}) {
        SCOPED_TRACE(path);
        fake::reset();
        fake::with_world([&](fake::World& w) {
            w.user_data_dir = Expected<std::filesystem::path>::ok("/home/jana/.local/share");
            w.executable_path = Expected<std::string>::ok(path);
            // Stands for the manifest of an earlier registration, so that the test can tell an
            // untouched file from a rewritten one.
            w.files[kManifest] = "old manifest";
        });
        StatusRecord record = register_host();
        EXPECT_FALSE(record.ok);
        EXPECT_EQ(record.title, "Registrace selhala: cesta k programu není platné UTF-8");
        EXPECT_THAT(fake::calls(), IsEmpty());
        fake::with_world([](fake::World& w) { EXPECT_EQ(w.files.at(kManifest), "old manifest"); });
    }
}

TEST_F(Registration, TheFirstFailureStopsAndBecomesTheTitle) {
    struct Case {
        // Applied to a fresh working world, so each row has a single cause of failure.
        std::function<void(fake::World&)> breaks;
        std::string title;
        std::vector<std::string> calls;  // the platform calls that were still made
    };
    const std::string manifest = kManifest;
    // The rows follow the order of the work, and the calls show how far it got. Both paths are
    // read before anything is written, so their failures leave no calls. An unset variable stops
    // the second browser before its call, leaving only Chrome's, while the failing browser is
    // recorded as called and then refuses, so Edge's call is there too.
    const std::vector<Case> cases = {
        {[](fake::World& w) {
             w.executable_path = Expected<std::string>::fail("No such file (os error 2)");
         },
         "Registrace selhala: No such file (os error 2)",
         {}},
        {[](fake::World& w) { w.user_data_dir = Expected<std::filesystem::path>::fail("HOME"); },
         "Registrace selhala: HOME není nastaveno",
         {}},
        {[](fake::World& w) { w.create_dirs_failure = "Permission denied (os error 13)"; },
         "Registrace selhala: Permission denied (os error 13)",
         {"create_dirs /home/jana/.local/share/ZEBOverlay"}},
        {[](fake::World& w) { w.write_failure = "No space left on device (os error 28)"; },
         "Registrace selhala: No space left on device (os error 28)",
         {"create_dirs /home/jana/.local/share/ZEBOverlay", "write_file " + manifest}},
        {[](fake::World& w) { w.browsers[1].unset_variable = "HOME"; },
         "Registrace selhala: HOME není nastaveno",
         {"create_dirs /home/jana/.local/share/ZEBOverlay", "write_file " + manifest,
          "browser_register Chrome cz.quorvel.zeb_overlay " + manifest}},
        {[](fake::World& w) { w.failing_browser = "Edge"; },
         "Registrace selhala: access denied (os error 5)",
         {"create_dirs /home/jana/.local/share/ZEBOverlay", "write_file " + manifest,
          "browser_register Chrome cz.quorvel.zeb_overlay " + manifest,
          "browser_register Edge cz.quorvel.zeb_overlay " + manifest}},
    };
    for (const auto& c : cases) {
        // Undoes the damage of the row before. Otherwise the missing executable path of the first
        // row would remain and decide the title of every later one.
        SetUp();
        fake::with_world(c.breaks);
        StatusRecord record = register_host();
        EXPECT_FALSE(record.ok);
        EXPECT_EQ(record.title, c.title);
        // Work already done, such as a browser registered before the failure, is not listed: the
        // title alone tells what happened.
        EXPECT_THAT(record.lines, IsEmpty());
        EXPECT_THAT(record.notes, IsEmpty());
        EXPECT_EQ(fake::calls(), c.calls) << c.title;
    }
}

TEST_F(Registration, AFailedBrowserLeavesTheEarlierOnesRegistered) {
    // Chromium is the last of the three, so two browsers are done by the time it fails. Nothing is
    // rolled back: their entries stay, and so does the manifest they point to.
    fake::with_world([](fake::World& w) { w.failing_browser = "Chromium"; });
    register_host();
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.browser_entries.size(), 2U);
        EXPECT_TRUE(w.browser_entries.contains("Chrome"));
        EXPECT_TRUE(w.browser_entries.contains("Edge"));
        EXPECT_TRUE(w.files.contains(kManifest));
    });
}

TEST_F(Registration, UnregisterRemovesEntriesAndManifest) {
    register_host();
    // Drops the calls made by registering; the files and entries in the world stay for the
    // unregistration to remove.
    fake::clear_calls();
    StatusRecord record = unregister_host();
    // The reverse concern of registering: the manifest goes last, so while the browsers are being
    // cleared no remaining entry points at a deleted file.
    EXPECT_THAT(fake::calls(), ElementsAre("browser_unregister Chrome cz.quorvel.zeb_overlay",
                                           "browser_unregister Edge cz.quorvel.zeb_overlay",
                                           "browser_unregister Chromium cz.quorvel.zeb_overlay",
                                           std::string("remove_file ") + kManifest));
    fake::with_world([](fake::World& w) {
        EXPECT_THAT(w.browser_entries, IsEmpty());
        EXPECT_THAT(w.files, IsEmpty());
    });
    EXPECT_EQ(status_record_json(record),
              R"({"ok":true,"title":"Registrace odstraněna","lines":[],"notes":[]})");
}

TEST_F(Registration, UnregisterWithoutRegistrationOrDataFolderStillSucceeds) {
    // Nothing has been registered yet, so the entries and the manifest are already absent, and
    // that counts as success.
    EXPECT_TRUE(unregister_host().ok);
    fake::with_world(
        [](fake::World& w) { w.user_data_dir = Expected<std::filesystem::path>::fail("HOME"); });
    fake::clear_calls();
    StatusRecord record = unregister_host();
    EXPECT_EQ(record.title, "Registrace odstraněna");
    // One browser_unregister call for each of the three browsers. Without the data folder the
    // manifest has no path, so remove_file is skipped instead of turning the result into a
    // failure.
    EXPECT_EQ(fake::calls().size(), 3U) << "no manifest to remove without its folder";
}

}  // namespace
}  // namespace zeb
