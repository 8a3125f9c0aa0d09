// The windows as both shells keep them, with a window record of the test's own: what the loop
// thread finds by label, what every thread knows, and what a new window may ask for.

#include "platform/common/window_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zeb {

// The shell's record, as the registry never sees it.
struct ShellWindow {
    std::string name;
};

namespace {

class WindowRegistry : public testing::Test {
  protected:
    void TearDown() override {
        for (const auto& label : window_labels()) forget_window(label);
    }

    // Keeps and announces a window, and the test's own handle on its record.
    std::weak_ptr<ShellWindow> make(const std::string& label) {
        auto record = std::make_shared<ShellWindow>(ShellWindow{"record of " + label});
        keep_window(label, record);
        announce_window(label);
        return record;
    }
};

TEST_F(WindowRegistry, AWindowIsFoundWhileKeptAndKnownFromItsAnnouncementUntilForgotten) {
    auto record = std::make_shared<ShellWindow>(ShellWindow{"overlay's"});
    std::weak_ptr<ShellWindow> held = record;
    keep_window("overlay", std::move(record));
    ASSERT_NE(find_window("overlay"), nullptr);
    EXPECT_EQ(find_window("overlay")->name, "overlay's");
    EXPECT_FALSE(window_known("overlay")) << "known before it was made";
    announce_window("overlay");
    EXPECT_TRUE(window_known("overlay"));
    EXPECT_EQ(window_labels(), std::vector<std::string>{"overlay"});

    forget_window("overlay");
    EXPECT_EQ(find_window("overlay"), nullptr);
    EXPECT_FALSE(window_known("overlay"));
    EXPECT_TRUE(window_labels().empty());
    EXPECT_TRUE(held.expired()) << "the record outlived its window";
}

TEST_F(WindowRegistry, ForgettingOneWindowLeavesTheOthers) {
    make("overlay");
    auto toolbar = make("toolbar");
    make("status");
    forget_window("status");
    forget_window("never-made");
    EXPECT_EQ(window_labels(), (std::vector<std::string>{"overlay", "toolbar"}));
    EXPECT_EQ(find_window("toolbar"), toolbar.lock().get());
    EXPECT_TRUE(window_known("overlay"));
    EXPECT_FALSE(window_known("status"));
}

struct NewWindowCase {
    const char* name;
    const char* label;
    std::optional<std::string> owner;
    Failure failure;
};

TEST_F(WindowRegistry, ANewWindowNeedsALabelOfItsOwnAndAnOwnerThatIsThere) {
    make("overlay");
    // Kept while it is being made, not yet announced: its label is taken all the same.
    keep_window("toolbar", std::make_shared<ShellWindow>(ShellWindow{"record of toolbar"}));
    const NewWindowCase cases[] = {
        {"a free label", "status", std::nullopt, std::nullopt},
        {"an owner that is there", "status", "overlay", std::nullopt},
        {"an owner still being made", "status", "toolbar", std::nullopt},
        {"a label in use", "overlay", std::nullopt, "a window labelled overlay exists"},
        {"a label being made", "toolbar", "overlay", "a window labelled toolbar exists"},
        {"an owner that is not there", "status", "nobody", "no window labelled nobody"},
        {"its own label as its owner", "status", "status", "no window labelled status"},
    };
    for (const NewWindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions options;
        options.label = c.label;
        options.owner = c.owner;
        EXPECT_EQ(check_new_window(options), c.failure);
    }
}

// Other threads ask while the loop thread makes and forgets windows, and a window that stays is
// known to them throughout.
TEST_F(WindowRegistry, OtherThreadsAskWithoutTheLoop) {
    constexpr int kRounds = 500;
    make("overlay");
    std::atomic<bool> done = false;
    std::atomic<int> overlay_unknown = 0;
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t) {
        askers.emplace_back([&] {
            while (!done) {
                if (!window_known("overlay")) ++overlay_unknown;
                (void)window_known("toolbar");
            }
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        make("toolbar");
        forget_window("toolbar");
    }
    done = true;
    for (auto& asker : askers) asker.join();
    EXPECT_EQ(overlay_unknown, 0);
    EXPECT_FALSE(window_known("toolbar"));
}

}  // namespace
}  // namespace zeb
