#include "main/mode.h"

#include <algorithm>
#include <iterator>

namespace zeb {

Mode select_mode(const std::vector<std::string>& args) {
    // A browser origin anywhere wins: the browser may add arguments of its own.
    if (std::ranges::any_of(
            args, [](const std::string& a) { return a.starts_with("chrome-extension://"); })) {
        return Mode{Mode::Kind::host, std::nullopt};
    }
    if (args.empty()) return Mode{Mode::Kind::registration, std::nullopt};
    // As every command-line program: asking for the usage or the version does nothing else.
    auto asked = std::ranges::find_if(
        args, [](const std::string& a) { return a == "--help" || a == "--version"; });
    if (asked != args.end()) {
        return Mode{*asked == "--help" ? Mode::Kind::help : Mode::Kind::version, std::nullopt};
    }
    if (std::ranges::find(args, "--unregister") != args.end()) {
        return Mode{Mode::Kind::unregistration, std::nullopt};
    }
    if (std::ranges::find(args, "--status") != args.end()) {
        return Mode{Mode::Kind::status, std::nullopt};
    }
    if (std::ranges::find(args, "--write-manifest") != args.end()) {
        return Mode{Mode::Kind::write_manifest, std::nullopt};
    }
    auto demo = std::ranges::find(args, "--demo");
    if (demo != args.end()) {
        auto label = std::next(demo);
        if (label == args.end()) return Mode{Mode::Kind::demo, std::nullopt};
        return Mode{Mode::Kind::demo, *label};
    }
    return Mode{Mode::Kind::registration, std::nullopt};
}

}  // namespace zeb
