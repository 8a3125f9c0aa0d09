/*
 * Checks two functions that compare wanted shortcut ids with the list a desktop reports.
 * needs_binding tells whether BindShortcuts has to be called, and bindings turns the same two
 * lists into one result per wanted id. Both go by the id, so the cases vary which ids are listed
 * and whether their key text is empty.
 */
#include "platform/linux/portal_binding.h"

#include <gtest/gtest.h>

namespace zeb::portal {
namespace {

const std::vector<std::string> kWanted = {"toggle", "next-monitor"};

TEST(PortalBinding, BindShortcutsOnlyWhenAWantedShortcutIsNotListed) {
    struct Case {
        const char* what;
        std::vector<Listed> listed;
        bool bind;
    };
    // An empty trigger still counts as listed, so cleared keys cause no new binding, while one
    // absent id out of two does.
    const std::vector<Case> cases = {
        {"a first session on a desktop that binds through BindShortcuts", {}, true},
        {"a back end that took the shortcuts from CreateSession",
         {{"toggle", "Ctrl+Alt+D"}, {"next-monitor", "Ctrl+Alt+M"}},
         false},
        {"keys cleared by the user or lost to a clash",
         {{"next-monitor", ""}, {"toggle", ""}},
         false},
        {"an earlier binding without the newer shortcut", {{"toggle", "Ctrl+Alt+D"}}, true},
        {"someone else's shortcut alone", {{"other", "Ctrl+Alt+D"}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(needs_binding(kWanted, c.listed), c.bind) << c.what;
}

TEST(PortalBinding, EachWantedShortcutSaysWhetherItReachedTheDesktopAndItsKeys) {
    const std::vector<Listed> listed = {{"other", "F1"}, {"toggle", "Meta+F9"}};
    // Results follow the order of kWanted, not of the listed shortcuts, and "other" is dropped.
    const std::vector<DesktopBinding> expected = {{"toggle", true, "Meta+F9"},
                                                  {"next-monitor", false, ""}};
    auto out = bindings(kWanted, listed);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].id, expected[i].id);
        EXPECT_EQ(out[i].reached, expected[i].reached) << out[i].id;
        EXPECT_EQ(out[i].trigger, expected[i].trigger) << out[i].id;
    }
    EXPECT_FALSE(bindings(kWanted, {{"toggle", ""}})[0].trigger.size());
    EXPECT_TRUE(bindings(kWanted, {{"toggle", ""}})[0].reached);
}

}  // namespace
}  // namespace zeb::portal
