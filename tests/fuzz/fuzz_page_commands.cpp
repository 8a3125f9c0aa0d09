// Any page command with any arguments, from any window, through the handler the shell calls: the
// first byte picks the command (its top bit turns the self-test on), the second the calling
// window, the rest is the arguments' JSON text. The overlay and the toolbar exist.
//
// Whatever the arguments, a command is refused unless they are a readable object; an accepted
// stroke goes out unchanged in one whole frame; an accepted drawing state is the one stored, and
// both pages are shown it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake/fake_platform.h"
#include "fuzz_support.h"
#include "host/draw_state.h"
#include "host/floating_windows.h"
#include "host/host_start.h"
#include "host/host_state.h"
#include "host/json_text.h"
#include "host/toolbar.h"

namespace {

const std::array<std::string, 5> kCommands = {"cmd_stroke", "cmd_set_draw", "cmd_toolbar_layout",
                                              "cmd_toolbar_drag", "cmd_other"};
const std::array<std::string, 4> kLabels = {"overlay", "toolbar", "status", ""};

// What the host must send for the "msg" of an accepted cmd_stroke: the message itself, the
// self-test's end in a fresh message, or nothing.
std::optional<nlohmann::json> forwarded(const nlohmann::json& msg, bool selftest) {
    if (!msg.is_object()) return std::nullopt;
    auto t = msg.find("t");
    if (t == msg.end() || !t->is_string()) return std::nullopt;
    if (*t == "s" || *t == "p" || *t == "u" || *t == "e") return msg;
    if (*t == "selftest-done" && selftest) return nlohmann::json{{"t", "selftest-done"}};
    return std::nullopt;
}

void check_stroke(const zeb::CommandReply& reply, const nlohmann::json& args, bool selftest,
                  const std::vector<std::string>& frames) {
    zeb::fuzz::check(reply.value.has_value() == args.contains("msg"),
                     "cmd_stroke takes any msg and needs one");
    if (!reply) return;
    const auto expected = forwarded(args["msg"], selftest);
    zeb::fuzz::check(frames.size() == (expected ? 1U : 0U), "a stroke goes out once or never");
    if (expected) {
        zeb::fuzz::check(zeb::parse_body(frames.front()) == *expected,
                         "a stroke goes out unchanged");
    }
}

// The drawing state in the last call of the page function in the window's scripts.
std::optional<zeb::DrawState> shown_state(const std::string& label, std::string_view call) {
    const auto scripts = zeb::fake::scripts(label);
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
        if (!it->starts_with(call) || !it->ends_with(")")) continue;
        const auto json = std::string_view(*it).substr(call.size(), it->size() - call.size() - 1);
        return zeb::read_draw_state(zeb::parse_body(json)).value;
    }
    return std::nullopt;
}

void check_set_draw(const zeb::CommandReply& reply, const nlohmann::json& args,
                    const zeb::HostState& state) {
    const auto read = args.contains("state") ? zeb::read_draw_state(args["state"])
                                             : zeb::Expected<zeb::DrawState>::fail("none");
    zeb::fuzz::check(reply.value.has_value() == read.value.has_value(),
                     "cmd_set_draw accepts exactly the states it can read");
    zeb::DrawState stored;
    {
        std::lock_guard lock(state.draw->mutex);
        stored = state.draw->value;
    }
    zeb::fuzz::check(stored == read.value.value_or(zeb::DrawState{}),
                     "the accepted drawing state is the one stored");
    if (!reply) return;
    zeb::fuzz::check(shown_state("overlay", "window.zebDraw && window.zebDraw(") == stored,
                     "the overlay page is shown the stored state");
    zeb::fuzz::check(shown_state("toolbar", "window.zebState && window.zebState(") == stored,
                     "the toolbar page is shown the stored state");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool selftest = (data[0] & 0x80) != 0;
    zeb::fake::reset();
    zeb::fake::with_world([&](zeb::fake::World& w) {
        if (selftest) w.env["ZEB_SELFTEST"] = "1";
    });
    zeb::fuzz::Output output;
    const zeb::HostState state = zeb::make_host_state(output.file);
    zeb::fuzz::check(!zeb::ensure_overlay(state), "the overlay is made");
    zeb::place_toolbar(state, "screen:7:0", {0, 0, 1920, 1080});
    const auto hooks = zeb::host_hooks(state, zeb::HostIo{});

    const auto& command = kCommands[(data[0] & 0x7F) % kCommands.size()];
    const auto& label = kLabels[data[1] % kLabels.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto reply = hooks.page_commands(label, command, std::string(text));

    const auto args = zeb::parse_body(text);
    const auto frames = output.frames(*state.out);
    if (!args.is_object()) {
        zeb::fuzz::check(!reply, "arguments that are not a readable object are refused");
    } else if (command == "cmd_stroke") {
        check_stroke(reply, args, selftest, frames);
    } else if (command == "cmd_set_draw") {
        check_set_draw(reply, args, state);
    }
    if (command != "cmd_stroke") zeb::fuzz::check(frames.empty(), "only strokes go out");
    return 0;
}
