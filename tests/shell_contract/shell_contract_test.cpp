// The contract of platform/shell.h, the same for every shell: the loop's start and end, windows
// by label, calls from the loop thread and from others, and tray icons by id. Each case runs a
// loop of its own on the main thread, as the program does; its body runs either in the start-up
// hook, on the loop thread, or on a thread of its own, as the host's threads call the shell.
// Windows outlive the loop they were made in, so every label is used once in the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "poll_until.h"
#include "shell_contract/shell_contract.h"

namespace zeb::contract {
namespace {

// What a body's loop ends with when the body asks for it.
constexpr int kDone = 3;
constexpr auto kDeadline = std::chrono::seconds(20);

ShellConfig config() {
    ShellConfig c;
    c.identifier = "org.example.zeb-shell-contract";
    c.product_name = "Zeb Shell Contract";
    c.version = "0.0.1";
    c.serve = [](const std::string& path) -> std::optional<ServedPage> {
        if (path != "/page.html") return std::nullopt;
        return ServedPage{"<!doctype html><title>contract</title>", "text/html",
                          "default-src 'none'"};
    };
    return c;
}

WindowOptions window(const std::string& label) {
    WindowOptions o;
    o.label = label;
    o.page = "page.html";
    o.title = "contract " + label;
    o.width = 320;
    o.height = 200;
    o.visible = false;
    return o;
}

// The windows made so far in this process, in order.
struct Made {
    std::mutex mutex;
    std::vector<std::string> labels;
};

Made& made() {
    static Made instance;
    return instance;
}

Failure create(const WindowOptions& options) {
    Failure failure = shell_create_window(options);
    if (!failure) {
        std::lock_guard lock(made().mutex);
        made().labels.push_back(options.label);
    }
    return failure;
}

std::vector<std::string> made_labels() {
    std::lock_guard lock(made().mutex);
    return made().labels;
}

// Waits until the condition holds; false after the deadline.
bool eventually(const std::function<bool()>& condition) {
    return poll_until(condition, kDeadline, std::chrono::milliseconds(20));
}

// Runs the body on a thread of its own while the loop runs here; the body's end ends the loop.
void run_off_loop(const std::function<void()>& body) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    std::thread caller;
    auto code = shell_run([&]() -> Failure {
        caller = std::thread([&] {
            EXPECT_FALSE(shell_on_loop_thread());
            body();
            shell_exit(kDone);
        });
        return std::nullopt;
    });
    caller.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_EQ(*code.value, kDone);
}

// Runs the body in the start-up hook, on the loop thread; its end ends the loop.
void run_on_loop(const std::function<void()>& body) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    bool on_loop_thread = false;
    auto code = shell_run([&]() -> Failure {
        on_loop_thread = shell_on_loop_thread();
        body();
        shell_exit(kDone);
        return std::nullopt;
    });
    ASSERT_TRUE(code) << code.error;
    EXPECT_EQ(*code.value, kDone);
    EXPECT_TRUE(on_loop_thread);
}

TEST(ShellContract, StartUpFailureEndsTheLoopAndIsReturned) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    auto code = shell_run([] { return Failure("no tray"); });
    ASSERT_FALSE(code);
    EXPECT_EQ(code.error, "no tray");
}

TEST(ShellContract, AnExitFromAnotherThreadEndsTheLoopWithItsCode) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    std::thread asker;
    auto code = shell_run([&]() -> Failure {
        asker = std::thread([] { shell_exit(7); });
        return std::nullopt;
    });
    asker.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_EQ(*code.value, 7);
}

// A "stop" ends the loop, and the reader asks again at the end of its input: the second request
// comes while the main thread is still sending what is queued, and must leave it to finish.
TEST(ShellContract, AnExitAskedForAfterTheLoopEndedChangesNothing) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    auto code = shell_run([]() -> Failure {
        shell_exit(5);
        return std::nullopt;
    });
    std::thread late([] { shell_exit(9); });
    late.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_EQ(*code.value, 5);
}

TEST(ShellContract, LabelsAreUniqueAndOwnersMustExist) {
    run_off_loop([] {
        ASSERT_EQ(create(window("unique")), std::nullopt);
        EXPECT_TRUE(shell_has_window("unique"));
        EXPECT_EQ(shell_create_window(window("unique")), "a window labelled unique exists");

        auto owned = window("owned");
        owned.owner = "no-such-window";
        EXPECT_EQ(shell_create_window(owned), "no window labelled no-such-window");
        EXPECT_FALSE(shell_has_window("owned"));
        owned.owner = "unique";
        EXPECT_EQ(create(owned), std::nullopt);
        EXPECT_TRUE(shell_has_window("owned"));
    });
}

TEST(ShellContract, UnknownLabelsFailWithoutWaiting) {
    run_off_loop([] {
        EXPECT_FALSE(shell_has_window("nobody"));
        EXPECT_TRUE(shell_eval("nobody", "1"));
        EXPECT_TRUE(shell_hide("nobody"));
        EXPECT_TRUE(shell_show_topmost("nobody"));
        EXPECT_TRUE(shell_set_click_through("nobody", true));
        EXPECT_TRUE(shell_set_position("nobody", {1, 2}));
        EXPECT_TRUE(shell_set_size("nobody", {3, 4}));
        EXPECT_TRUE(shell_start_drag("nobody"));
        EXPECT_FALSE(shell_position("nobody"));
        EXPECT_FALSE(shell_size("nobody"));
        EXPECT_FALSE(shell_scale_factor("nobody"));
    });
}

// On the loop thread every call runs at once instead of waiting for the loop, which would wait
// on itself.
TEST(ShellContract, EveryCallWorksOnTheLoopThreadItself) {
    run_on_loop([] {
        ASSERT_EQ(create(window("from-loop")), std::nullopt);
        EXPECT_TRUE(shell_has_window("from-loop"));
        EXPECT_EQ(shell_set_size("from-loop", {111, 77}), std::nullopt);
        auto size = shell_size("from-loop");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 111U);
        EXPECT_EQ(size->height, 77U);
        shell_wait_for_room();
    });
}

TEST(ShellContract, WindowsCanBeCreatedFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    run_off_loop([] {
        std::vector<std::thread> threads;
        std::vector<Failure> failures(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back(
                [i, &failures] { failures[i] = create(window("thread-" + std::to_string(i))); });
        }
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_EQ(failures[i], std::nullopt) << *failures[i];
            EXPECT_TRUE(shell_has_window("thread-" + std::to_string(i)));
        }
    });
}

// On the loop thread a tray call gives the shell's own outcome.
TEST(ShellContract, TrayIconsAreMadeOnceAndChangedByTheirIds) {
    run_on_loop([] {
        TrayOptions tray;
        tray.id = "contract-tray";
        tray.tooltip = "Zeb Shell Contract";
        tray.items = {{"status", "Waiting", false}, {"quit", "Quit", true}};
        ASSERT_EQ(shell_tray_create(tray), std::nullopt);
        EXPECT_TRUE(shell_tray_exists("contract-tray"));
        EXPECT_FALSE(shell_tray_exists("other"));
        EXPECT_EQ(shell_tray_create(tray), "a tray icon contract-tray exists");
        // Longer than some desktops show: cut there, never refused.
        EXPECT_EQ(shell_tray_set_tooltip("contract-tray", "Drawing " + std::string(200, 'x')),
                  std::nullopt);
        EXPECT_EQ(shell_tray_set_item_text("contract-tray", "status", "Drawing on: screen 1"),
                  std::nullopt);
        EXPECT_EQ(shell_tray_set_item_text("contract-tray", "nothing", "x"),
                  "no item nothing in the tray icon contract-tray");
        EXPECT_EQ(shell_tray_set_tooltip("other", "x"), "no tray icon other");
    });
}

// Once the loop has ended, a thread that calls the shell gets its answer at once: the reader may
// still ask after a "stop".
TEST(ShellContract, AfterTheLoopHasEndedCallsFromOtherThreadsReturnAtOnce) {
    run_off_loop([] { ASSERT_EQ(create(window("outlived")), std::nullopt); });
    struct Answers {
        Failure created;
        std::optional<PhysicalSize> size;
    };
    // Shared with the caller, which a call that never returns leaves behind.
    auto answers = std::make_shared<Answers>();
    std::promise<void> answered;
    auto done = answered.get_future();
    std::thread late([answers, answered = std::move(answered)]() mutable {
        answers->created = shell_create_window(window("too-late"));
        answers->size = shell_size("outlived");
        shell_wait_for_room();
        answered.set_value();
    });
    if (done.wait_for(kDeadline) != std::future_status::ready) {
        late.detach();
        FAIL() << "a call after the end of the loop is still waiting";
    }
    late.join();
    EXPECT_EQ(answers->created, "the event loop has ended");
    EXPECT_FALSE(answers->size);
}

// The user closes every window: each one closed is gone at once for every thread, the loop goes
// on while one is open, and the last one closed ends it with 0. The windows that earlier cases
// left open are closed first.
TEST(ShellContract, TheLastWindowTheUserClosesEndsTheLoopWithZero) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool others_closed = false;
    std::optional<PhysicalSize> last_size;
    bool last_closed = false;
    std::thread user;
    auto code = shell_run([&]() -> Failure {
        user = std::thread([&] {
            if (create(window("closed-first")) || create(window("closed-last"))) {
                ADD_FAILURE() << "the windows to close were not made";
                shell_exit(kDone);
                return;
            }
            auto labels = made_labels();
            std::erase(labels, std::string("closed-last"));
            for (const auto& label : labels) close_as_the_user_does(label);
            others_closed = eventually(
                [&] { return std::none_of(labels.begin(), labels.end(), shell_has_window); });
            // Still answered by the loop.
            last_size = shell_size("closed-last");
            close_as_the_user_does("closed-last");
            last_closed = eventually([] { return !shell_has_window("closed-last"); });
            std::unique_lock lock(mutex);
            // A loop that goes on is ended, to fail the case rather than hang.
            if (!changed.wait_for(lock, kDeadline, [&] { return ended; })) shell_exit(kDone);
        });
        return std::nullopt;
    });
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_all();
    user.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_TRUE(others_closed);
    ASSERT_TRUE(last_size) << "the loop ended before the last window was closed";
    EXPECT_EQ(last_size->width, 320U);
    EXPECT_TRUE(last_closed);
    EXPECT_EQ(*code.value, 0);
}

}  // namespace
}  // namespace zeb::contract
