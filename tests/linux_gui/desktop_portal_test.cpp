// Shortcuts that reach the desktop in a Wayland session whose desktop has a GlobalShortcuts
// portal (the test portal of tests/wayland, on the session bus): each is bound under its own name
// beside the others in one session, and each press reaches the handler as its own hotkey.
// The platform asks the bus for the portal once per process, so these tests run in a process of
// their own (ctest's linux_gui_portal).

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "linux_gui/gui_test_support.h"
#include "platform/hotkeys.h"

namespace zeb::gui_test {
namespace {

struct Seen {
    std::mutex mutex;
    std::vector<std::pair<Hotkey, KeyEvent>> keys;
    std::vector<DesktopBinding> bindings;
    std::vector<std::string> limits;
    int moves = 0;
};

Seen& seen() {
    static auto* instance = new Seen;
    return *instance;
}

// A call of the test portal's control interface; none when it does not answer. The session bus
// would start the desktop's own portal for a call that comes before the test portal is there.
GVariant* control(const char* method, GVariant* parameters = nullptr) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.quorvel.test.PortalControl", method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    g_object_unref(bus);
    return reply;
}

void press(const char* signal, const char* id) {
    GVariant* reply = control(signal, g_variant_new("(s)", id));
    ASSERT_NE(reply, nullptr) << signal << " " << id;
    g_variant_unref(reply);
}

// The description the portal holds for each shortcut of the session opened last.
std::map<std::string, std::string> descriptions() {
    std::map<std::string, std::string> out;
    GVariant* reply = control("GetDescriptions");
    if (!reply) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a{ss})", &iter);
    const char* id = nullptr;
    const char* description = nullptr;
    while (g_variant_iter_loop(iter, "{&s&s}", &id, &description)) out[id] = description;
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
}

// The shortcut ids given to each CreateSession, in order, joined by commas.
std::vector<std::string> sessions_created_with() {
    std::vector<std::string> out;
    GVariant* reply = control("GetCreatedWith");
    if (!reply) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const char* ids = nullptr;
    while (g_variant_iter_loop(iter, "&s", &ids)) out.emplace_back(ids);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
}

bool bound(const DesktopBinding& wanted) {
    std::lock_guard lock(seen().mutex);
    return std::ranges::any_of(seen().bindings, [&](const DesktopBinding& b) {
        return b.id == wanted.id && b.reached == wanted.reached && b.trigger == wanted.trigger;
    });
}

std::vector<std::pair<Hotkey, KeyEvent>> keys() {
    std::lock_guard lock(seen().mutex);
    return seen().keys;
}

int moves() {
    std::lock_guard lock(seen().mutex);
    return seen().moves;
}

struct DesktopPortal : ::testing::Test {
    static inline GPid portal = 0;

    static void SetUpTestSuite() {
        setenv("XDG_SESSION_TYPE", "wayland", 1);
        const char* argv[] = {"/usr/bin/python3", "-m",   "dbusmock", "--session", "--template",
                              ZEB_TEST_PORTAL,    nullptr};
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &portal, nullptr));
        ASSERT_TRUE(eventually([] {
            GVariant* reply = control("GetBindings");
            if (reply) g_variant_unref(reply);
            return reply != nullptr;
        })) << "the test portal on the session bus";
        hotkeys_set_handler([](const Hotkey& hotkey, KeyEvent event) {
            std::lock_guard lock(seen().mutex);
            seen().keys.emplace_back(hotkey, event);
        });
        hotkeys_set_binding_handler([](const DesktopBinding& binding) {
            std::lock_guard lock(seen().mutex);
            seen().bindings.push_back(binding);
        });
        hotkeys_set_limited_handler([](const std::string& why) {
            std::lock_guard lock(seen().mutex);
            seen().limits.push_back(why);
        });
    }

    static void TearDownTestSuite() {
        if (portal != 0) {
            kill(portal, SIGTERM);
            waitpid(portal, nullptr, 0);
            g_spawn_close_pid(portal);
        }
        unsetenv("XDG_SESSION_TYPE");
    }
};

TEST_F(DesktopPortal, EachShortcutKeepsItsOwnNameBesideTheOthers) {
    hotkeys_add_desktop_shortcut({"move", "Move the drawing"}, {kModCtrl | kModAlt, "KeyM"}, [] {
        std::lock_guard lock(seen().mutex);
        ++seen().moves;
    });
    const Hotkey first{kModCtrl | kModAlt, "KeyK"};
    const Hotkey second{kModCtrl | kModShift, "KeyL"};
    ASSERT_FALSE(hotkeys_register(first, HotkeyReach::desktop, {"first", "The first one"}));
    ASSERT_FALSE(hotkeys_register(second, HotkeyReach::desktop, {"second", "The second one"}));
    EXPECT_TRUE(hotkeys_bound_by_desktop(first));
    EXPECT_TRUE(hotkeys_bound_by_desktop(second));

    // The second opens the session anew; once the desktop has bound it there, that session is
    // the one whose shortcuts are pressed.
    ASSERT_TRUE(eventually([] { return bound({"second", true, "CTRL+SHIFT+l"}); }));
    EXPECT_TRUE(bound({"first", true, "CTRL+ALT+k"}));
    EXPECT_TRUE(bound({"move", true, "CTRL+ALT+m"}));
    const std::map<std::string, std::string> described = {
        {"move", "Move the drawing"}, {"first", "The first one"}, {"second", "The second one"}};
    EXPECT_EQ(descriptions(), described);
    // The desktop lists the shortcuts in the order they were given: the registered ones first.
    ASSERT_FALSE(sessions_created_with().empty());
    EXPECT_EQ(sessions_created_with().back(), "first,second,move");

    press("Activate", "first");
    press("Deactivate", "first");
    press("Activate", "second");
    press("Activate", "move");
    ASSERT_TRUE(eventually([] { return keys().size() >= 3 && moves() == 1; }));
    const std::vector<std::pair<Hotkey, KeyEvent>> expected = {
        {first, KeyEvent::pressed}, {first, KeyEvent::released}, {second, KeyEvent::pressed}};
    EXPECT_EQ(keys(), expected);
    std::lock_guard lock(seen().mutex);
    EXPECT_TRUE(seen().limits.empty()) << seen().limits.front();
}

TEST_F(DesktopPortal, AShortcutWithoutANameIsRefused) {
    EXPECT_EQ(hotkeys_register({kModCtrl | kModAlt, "KeyN"}, HotkeyReach::desktop),
              Failure("the desktop's shortcut service needs a name for the shortcut"));
    EXPECT_FALSE(hotkeys_bound_by_desktop({kModCtrl | kModAlt, "KeyN"}));
}

}  // namespace
}  // namespace zeb::gui_test
