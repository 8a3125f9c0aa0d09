/*
 * Checks which Mode select_mode picks for a list of program arguments. A table pairs each argument
 * list with the expected kind and, for a demo, its optional target, and one loop runs every row
 * and compares whole Mode values. Many rows give several arguments at once, so the table also
 * fixes which of them wins.
 */
#include "main/mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

using Kind = Mode::Kind;

TEST(SelectMode, ArgumentCases) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
    };
    const std::vector<Case> cases = {
        {{}, {Kind::registration, std::nullopt}},
        {{"--foo"}, {Kind::registration, std::nullopt}},
        {{"chrome-extension://gkfjdolhpameibcnkojhgdcplbfameni/"}, {Kind::host, std::nullopt}},
        {{"chrome-extension://x/", "--unregister"}, {Kind::host, std::nullopt}},
        {{"--demo", "window:7:0", "chrome-extension://x/"}, {Kind::host, std::nullopt}},
        {{"--unregister", "--demo"}, {Kind::unregistration, std::nullopt}},
        {{"--demo", "--unregister"}, {Kind::unregistration, std::nullopt}},
        {{"--foo", "--unregister"}, {Kind::unregistration, std::nullopt}},
        {{"--demo"}, {Kind::demo, std::nullopt}},
        {{"--demo", "window:7:0"}, {Kind::demo, "window:7:0"}},
        {{"--demo", "--demo"}, {Kind::demo, "--demo"}},
        {{"--foo", "--demo", "screen:1:0", "--demo", "x"}, {Kind::demo, "screen:1:0"}},
        {{"CHROME-EXTENSION://x/"}, {Kind::registration, std::nullopt}},
        {{"--Unregister"}, {Kind::registration, std::nullopt}},
        {{"--DEMO"}, {Kind::registration, std::nullopt}},
        {{"chrome-extension://"}, {Kind::host, std::nullopt}},
        {{"chrome-extension:/"}, {Kind::registration, std::nullopt}},
        {{" chrome-extension://x/"}, {Kind::registration, std::nullopt}},
        {{""}, {Kind::registration, std::nullopt}},
        {{"--help"}, {Kind::help, std::nullopt}},
        {{"--version"}, {Kind::version, std::nullopt}},
        {{"--unregister", "--version", "--help"}, {Kind::version, std::nullopt}},
        {{"--demo", "--help"}, {Kind::help, std::nullopt}},
        {{"--help", "chrome-extension://x/"}, {Kind::host, std::nullopt}},
        {{"-h"}, {Kind::registration, std::nullopt}},
        {{"--status"}, {Kind::status, std::nullopt}},
        {{"--demo", "--status"}, {Kind::status, std::nullopt}},
        {{"--status", "--unregister"}, {Kind::unregistration, std::nullopt}},
        {{"--write-manifest"}, {Kind::write_manifest, std::nullopt}},
        {{"--write-manifest", "--status"}, {Kind::status, std::nullopt}},
        {{"chrome-extension://x/", "--write-manifest"}, {Kind::host, std::nullopt}},
        {{"--STATUS"}, {Kind::registration, std::nullopt}},
        {{"--HELP"}, {Kind::registration, std::nullopt}},
    };
    for (const auto& [args, mode] : cases) {
        std::string shown;
        // The brackets keep an empty argument or a leading space visible in a failure message.
        for (const auto& a : args) shown += "[" + a + "]";
        EXPECT_EQ(select_mode(args), mode) << shown;
    }
}

}  // namespace
}  // namespace zeb
