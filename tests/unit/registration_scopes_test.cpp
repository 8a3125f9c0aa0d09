/*
 * Checks how a registration made by an installer for the whole machine and one made by the user
 * are reported together. The fake world holds the machine's registration as plain data, while the
 * user's own is made by calling register_host, so the tests read back what that call really
 * stored. The status, register and unregister records are then compared by title, lines and notes.
 * Unregistering must touch only the user's part.
 */
#include "register/registration_scopes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "register/registration.h"

namespace zeb {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const FoundRegistration kMachine{
    .manifest = "C:/Program Files/Quorvel Overlay/cz.quorvel.zeb_overlay.json",
    .browsers = {"Chrome", "Edge", "Chromium"}};
const std::string kMachineLine =
    "Instalace pro všechny uživatele: C:/Program Files/Quorvel Overlay/cz.quorvel.zeb_overlay.json "
    "(Chrome, Edge, Chromium)";
// The user's path is joined by std::filesystem, so the expected line has to be built the same way
// to carry the system's own separator. The machine's path is given whole and is shown exactly as
// written.
const std::string kUserLine = "Registrace pro tohoto uživatele: " +
                              (std::filesystem::path("/home/jana/.local/share") / "ZEBOverlay" /
                               "cz.quorvel.zeb_overlay.json")
                                  .string() +
                              " (Chrome, Edge, Chromium)";
constexpr const char* kUserWins = "Registrace pro tohoto uživatele má v prohlížečích přednost.";
constexpr const char* kStarts =
    "Overlay se spustí sám, když v Meetu začnete sdílet obrazovku (rozšíření Quorvel).";

class Scopes : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::with_world([](fake::World& w) {
            w.user_data_dir = Expected<std::filesystem::path>::ok("/home/jana/.local/share");
        });
    }
    // Only puts the found registration into the world; it makes no platform call, and SetUp has to
    // run first because its reset starts a fresh world.
    static void install_for_everyone() {
        fake::with_world([](fake::World& w) { w.machine_registration = kMachine; });
    }
};

// Each combination of an installer's registration and the user's own, as --status shows it.
TEST_F(Scopes, StatusTellsTheMachineInstallFromTheUsersOwnRegistration) {
    struct Case {
        bool machine;
        bool user;
        bool ok;
        std::string title;
        std::vector<std::string> lines;
        std::vector<std::string> notes;
    };
    // The machine's registration decides the title whenever it is there, and its line comes before
    // the user's. The note about precedence appears only when both exist, since only then is there
    // a choice to explain.
    const std::vector<Case> cases = {
        {false,
         false,
         false,
         "Overlay není zaregistrovaný",
         {},
         {"Spusťte program bez argumentů – zaregistruje se pro vás."}},
        {true,
         false,
         true,
         "Overlay je nainstalovaný pro všechny uživatele",
         {kMachineLine},
         {kStarts, "Toto okno můžete zavřít."}},
        {false,
         true,
         true,
         "Overlay je zaregistrovaný pro tohoto uživatele",
         {kUserLine},
         {kStarts, "Toto okno můžete zavřít."}},
        {true,
         true,
         true,
         "Overlay je nainstalovaný pro všechny uživatele",
         {kMachineLine, kUserLine},
         {kUserWins, kStarts, "Toto okno můžete zavřít."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + (c.user ? " +user" : ""));
        // GoogleTest runs SetUp once for the whole test, not for each row. Without this call the
        // machine install of the second row would still be there in the third, which expects only
        // the user's registration.
        SetUp();
        if (c.machine) install_for_everyone();
        if (c.user) (void)register_host();
        // register_host records its own platform calls. Clearing them leaves the stored
        // registration in place, and the check for no calls below then speaks only about the
        // lookup.
        fake::clear_calls();

        const StatusRecord record = registrations_record(find_registrations());
        EXPECT_EQ(record.ok, c.ok);
        EXPECT_EQ(record.title, c.title);
        EXPECT_EQ(record.lines, c.lines);
        EXPECT_EQ(record.notes, c.notes);
        EXPECT_THAT(fake::calls(), IsEmpty()) << "looking changes nothing";
    }
}

TEST_F(Scopes, RegisteringBesideAMachineInstallSaysWhichOneTheBrowsersUse) {
    install_for_everyone();
    const StatusRecord record = register_host();
    ASSERT_TRUE(record.ok) << record.title;
    EXPECT_EQ(record.lines.back(), kMachineLine);
    EXPECT_EQ(record.notes.front(), kUserWins);
    // The precedence note comes on top of the three notes of an ordinary registration.
    EXPECT_EQ(record.notes.size(), 4U);
}

TEST_F(Scopes, UnregisteringLeavesTheMachineInstallAndSaysSo) {
    install_for_everyone();
    (void)register_host();
    // The user's entries are removed, yet the record is not empty as it would be without a machine
    // install: one line names what remains, and the note says that uninstalling the program
    // removes it.
    const StatusRecord record = unregister_host();
    EXPECT_TRUE(record.ok);
    EXPECT_EQ(record.title, "Registrace odstraněna");
    EXPECT_THAT(record.lines, ElementsAre(kMachineLine));
    EXPECT_THAT(record.notes,
                ElementsAre("Instalaci pro všechny uživatele odstraní až odinstalace programu."));
}

TEST_F(Scopes, WithoutAMachineInstallTheRecordsKeepTheirForm) {
    // Three lines are the program, the browsers and the manifest, with no fourth line for a
    // machine install. The unregistration that follows has this registration to remove.
    EXPECT_EQ(register_host().lines.size(), 3U);
    EXPECT_EQ(status_record_json(unregister_host()),
              R"({"ok":true,"title":"Registrace odstraněna","lines":[],"notes":[]})");
}

}  // namespace
}  // namespace zeb
