// The tray icons as both shells keep them, over a native side of the test's own that records
// what the shell would have been asked and on which thread, with a loop of the test's own.

#include "platform/common/tray_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/loop_tasks.h"
#include "test_loop.h"

namespace zeb {

namespace {

// What the native side was asked, in order, with what the registry told at that moment.
struct NativeCall {
    std::string call;
    bool on_loop_thread = false;
    std::optional<TrayOptions> registered;
};

struct Native {
    std::mutex mutex;
    std::vector<NativeCall> calls;
    // One outcome serves add, tooltip and item calls alike, so a test that wants a working icon
    // sets the failure after creating it.
    Failure failure;  // the outcome of every native call
};

Native& native() {
    static Native instance;
    return instance;
}

// Reads the registry at the moment of the native call. That lets a test prove that a change was
// stored before the shell was asked to show it.
Failure record(const std::string& tray_id, const std::string& call) {
    std::lock_guard lock(native().mutex);
    native().calls.push_back({call, loop::on_loop_thread(), tray::options_of(tray_id)});
    return native().failure;
}

std::vector<NativeCall> native_calls() {
    std::lock_guard lock(native().mutex);
    return native().calls;
}

void fail_native_calls(Failure failure) {
    std::lock_guard lock(native().mutex);
    native().failure = std::move(failure);
}

}  // namespace

// The three native functions are the platform half of the tray. Defining them here links the
// shared registry to the recorder instead of to a real shell.
Failure tray::add_native(const TrayOptions& options) {
    return record(options.id, "add " + options.id);
}

Failure tray::set_native_tooltip(const std::string& tray_id, const std::string& tooltip) {
    return record(tray_id, "tooltip " + tray_id + ": " + tooltip);
}

Failure tray::set_native_item_text(const std::string& tray_id, std::size_t item_index,
                                   const TrayItem& item) {
    return record(tray_id, "item " + tray_id + " " + std::to_string(item_index) + " " + item.id +
                               ": " + item.text);
}

namespace {

class TrayRegistry : public testing::Test {
  protected:
    // The registry and the recorder are process-wide, so both are emptied here, or icons and calls
    // from an earlier test would leak into this one.
    void SetUp() override {
        tray::forget_all();
        std::lock_guard lock(native().mutex);
        native().calls.clear();
        native().failure.reset();
    }

    // The menu handler holds a pointer to this fixture, so the icons are dropped before the
    // fixture goes away.
    void TearDown() override { tray::forget_all(); }

    // The menu chosen so far, written on the loop thread.
    std::vector<std::string> chosen;

    TrayOptions options() {
        TrayOptions o;
        o.id = "zeb-tray";
        o.tooltip = "Quorvel Overlay";
        o.items = {{"status", "Waiting for a share", false},
                   {"stop-draw", "Stop drawing (Esc)", true},
                   {"quit", "Quit", true}};
        o.on_menu = [this](const std::string& item_id) { chosen.push_back(item_id); };
        return o;
    }

    // Declared after chosen and therefore destroyed before it: the loop thread has been joined by
    // the time the vector it writes to is gone.
    loop::TestLoop loop;
};

TEST_F(TrayRegistry, AnIconIsMadeOnTheLoopOnceAndItsOptionsAreReadFromAnyThread) {
    // Called from the test's thread, yet the native call is made on the loop thread; its outcome
    // still comes back as the return value.
    ASSERT_EQ(tray::create(options()), std::nullopt);
    EXPECT_TRUE(tray::exists("zeb-tray"));
    EXPECT_FALSE(tray::exists("other"));
    auto registered = tray::options_of("zeb-tray");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->tooltip, "Quorvel Overlay");
    ASSERT_EQ(registered->items.size(), 3U);
    EXPECT_EQ(registered->items[0].text, "Waiting for a share");
    EXPECT_FALSE(registered->items[0].enabled);

    // The duplicate is refused by the registry itself, which is why the recorder still holds a
    // single call.
    EXPECT_EQ(tray::create(options()), "a tray icon zeb-tray exists");
    auto calls = native_calls();
    ASSERT_EQ(calls.size(), 1U) << "the second icon reached the shell";
    EXPECT_EQ(calls[0].call, "add zeb-tray");
    EXPECT_TRUE(calls[0].on_loop_thread);
}

TEST_F(TrayRegistry, AnIconTheShellCannotShowIsNotKept) {
    // The failure is set before the icon is created, so the native add itself fails and the
    // registry must not keep the entry.
    fail_native_calls("cannot create the tray icon zeb-tray");
    EXPECT_EQ(tray::create(options()), "cannot create the tray icon zeb-tray");
    EXPECT_FALSE(tray::exists("zeb-tray"));
    EXPECT_FALSE(tray::options_of("zeb-tray"));
}

// A change from another thread returns before the loop has carried it out, and the registry
// already tells what the icon is about to show.
TEST_F(TrayRegistry, ChangesAreKeptFirstAndCarriedOutOnTheLoopInTheirOrder) {
    ASSERT_EQ(tray::create(options()), std::nullopt);
    {
        // With the loop held inside the gate's task, the two changes can be queued but not carried
        // out, so the checks in this block see the state in between.
        loop::Gate gate(loop);
        EXPECT_EQ(tray::set_tooltip("zeb-tray", "Quorvel Overlay – drawing"), std::nullopt);
        EXPECT_EQ(tray::set_item_text("zeb-tray", "status", "Drawing on: DISPLAY1"), std::nullopt);
        auto registered = tray::options_of("zeb-tray");
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->tooltip, "Quorvel Overlay – drawing");
        EXPECT_EQ(registered->items[0].text, "Drawing on: DISPLAY1");
        EXPECT_EQ(registered->items[1].text, "Stop drawing (Esc)");
        // The one call is the add from creating the icon.
        EXPECT_EQ(native_calls().size(), 1U) << "a change waited for the loop";
    }
    // An empty task works as a barrier: it is queued behind both changes, so they have been
    // carried out when it returns.
    loop.run_on_loop([] {});
    auto calls = native_calls();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[1].call, "tooltip zeb-tray: Quorvel Overlay – drawing");
    // The item is named by its id, and the registry turns "status" into position 0 for the shell.
    EXPECT_EQ(calls[2].call, "item zeb-tray 0 status: Drawing on: DISPLAY1");
    for (const auto& call : calls) EXPECT_TRUE(call.on_loop_thread) << call.call;
    ASSERT_TRUE(calls[2].registered);
    EXPECT_EQ(calls[2].registered->items[0].text, "Drawing on: DISPLAY1");
}

// On the loop thread a change is carried out at once, and the shell's failure is the caller's.
TEST_F(TrayRegistry, OnTheLoopThreadAChangeGivesTheShellsOutcome) {
    ASSERT_EQ(tray::create(options()), std::nullopt);
    // Set after the icon was created, so the add succeeds and both later changes fail with this
    // same text.
    fail_native_calls("cannot change the tray's tooltip");
    Failure tooltip;
    Failure item;
    std::size_t calls_within = 0;
    loop.run_on_loop([&] {
        tooltip = tray::set_tooltip("zeb-tray", "later");
        item = tray::set_item_text("zeb-tray", "quit", "Quit now");
        // Counted inside the same task: the add plus two changes makes 3, which shows that neither
        // change was posted for later.
        calls_within = native_calls().size();
    });
    EXPECT_EQ(tooltip, "cannot change the tray's tooltip");
    EXPECT_EQ(item, "cannot change the tray's tooltip");
    EXPECT_EQ(calls_within, 3U);
    auto calls = native_calls();
    ASSERT_EQ(calls.size(), 3U);
    ASSERT_TRUE(calls[1].registered);
    EXPECT_EQ(calls[1].registered->tooltip, "later") << "the shell was asked before the registry";
}

TEST_F(TrayRegistry, UnknownIconsAndItemsFailWithoutReachingTheShell) {
    ASSERT_EQ(tray::create(options()), std::nullopt);
    EXPECT_EQ(tray::set_tooltip("other", "x"), "no tray icon other");
    EXPECT_EQ(tray::set_item_text("other", "status", "x"), "no tray icon other");
    EXPECT_EQ(tray::set_item_text("zeb-tray", "nothing", "x"),
              "no item nothing in the tray icon zeb-tray");
    // Any change queued by mistake would run before this empty task, so the count below would
    // reveal it.
    loop.run_on_loop([] {});
    EXPECT_EQ(native_calls().size(), 1U);
    EXPECT_EQ(tray::options_of("zeb-tray")->items[0].text, "Waiting for a share");
}

TEST_F(TrayRegistry, AChoiceGivesTheChosenItemsIdToTheMenuHandler) {
    ASSERT_EQ(tray::create(options()), std::nullopt);
    ASSERT_EQ(tray::set_item_text("zeb-tray", "stop-draw", "Stop drawing"), std::nullopt);
    // The icon has three items, at positions 0 to 2. Position 3 and the unknown icon must be
    // ignored without calling the handler, so two choices are left.
    loop.run_on_loop([] {
        tray::choose("zeb-tray", 1);
        tray::choose("zeb-tray", 2);
        tray::choose("zeb-tray", 3);
        tray::choose("other", 0);
    });
    EXPECT_EQ(chosen, (std::vector<std::string>{"stop-draw", "quit"}));
}

TEST_F(TrayRegistry, ForgottenIconsAreGoneAndCanBeMadeAgain) {
    ASSERT_EQ(tray::create(options()), std::nullopt);
    // Forgetting also frees the id, so creating the icon again is not refused as a duplicate.
    tray::forget_all();
    EXPECT_FALSE(tray::exists("zeb-tray"));
    EXPECT_FALSE(tray::options_of("zeb-tray"));
    EXPECT_EQ(tray::set_tooltip("zeb-tray", "x"), "no tray icon zeb-tray");
    EXPECT_EQ(tray::create(options()), std::nullopt);
    EXPECT_TRUE(tray::exists("zeb-tray"));
}

// Readers on other threads while the loop changes the tooltip see each tooltip whole, in the
// order the changes came.
TEST_F(TrayRegistry, ReadersOnOtherThreadsSeeEachChangeWholeAndInOrder) {
    constexpr int kChanges = 200;
    ASSERT_EQ(tray::create(options()), std::nullopt);
    std::atomic<bool> done = false;
    std::vector<int> seen;
    std::thread reader([&] {
        while (!done) {
            auto registered = tray::options_of("zeb-tray");
            const std::string& tip = registered->tooltip;
            // The first tooltip, "Quorvel Overlay", has no number and is skipped. For "tip 12" the
            // number starts at character 4 and gives 12.
            if (tip.starts_with("tip ")) seen.push_back(std::stoi(tip.substr(4)));
        }
    });
    for (int i = 0; i < kChanges; ++i) {
        // The registry stores each text before the call returns, so the reader can meet it before
        // the loop has passed it to the shell.
        ASSERT_EQ(tray::set_tooltip("zeb-tray", "tip " + std::to_string(i)), std::nullopt);
    }
    done = true;
    reader.join();
    // Equal neighbours are fine, since the reader may see one tooltip several times or miss some;
    // going back to a lower number is the failure.
    for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_LE(seen[i - 1], seen[i]);
    // The last change is number 199 and is visible without waiting for the loop.
    EXPECT_EQ(tray::options_of("zeb-tray")->tooltip, "tip " + std::to_string(kChanges - 1));
}

// After the loop has ended no icon can be made; the caller does not wait for one.
TEST(TrayRegistryWithoutLoop, AfterTheLoopHasEndedNoIconIsMade) {
    { loop::TestLoop ended; }
    TrayOptions o;
    o.id = "late";
    // The queue was closed by the loop's destructor, so create returns a failure instead of
    // waiting for a task that would never run.
    EXPECT_EQ(tray::create(o), "the event loop has ended");
    EXPECT_FALSE(tray::exists("late"));
}

}  // namespace

}  // namespace zeb
