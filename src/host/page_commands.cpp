/*
 * Picks a page's command by name, checks its JSON arguments and hands the values to the drawing,
 * framing or toolbar code. Each path ends in one CommandReply: ok with null, or a failure whose
 * text names the command. Arguments are checked before anything acts on them, so a rejected
 * command changes nothing.
 */
#include "host/page_commands.h"

#include <optional>

#include "host/draw_state.h"
#include "host/drawing.h"
#include "host/framing.h"
#include "host/toolbar.h"

namespace zeb {

namespace {

CommandReply invalid(const std::string& arg, const std::string& command, const std::string& why) {
    return CommandReply::fail("invalid args `" + arg + "` for command `" + command + "`: " + why);
}

// Goes through invalid(), so a missing key has the same frame as other rejections, ending in, for
// example, "command cmd_stroke missing required key msg".
CommandReply missing(const std::string& arg, const std::string& command) {
    return invalid(arg, command, "command " + command + " missing required key " + arg);
}

// The named argument, or none when the arguments hold no such key.
const nlohmann::json* argument(const nlohmann::json& args, const std::string& name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    // A key that is present with a JSON null still gives a pointer, so it is the caller's type
    // check that turns it down. The pointer leads into args and must not outlive it.
    return it == args.end() ? nullptr : &*it;
}

CommandReply cmd_stroke(const HostState& state, const nlohmann::json& args) {
    const auto* msg = argument(args, "msg");
    if (msg == nullptr) return missing("msg", "cmd_stroke");
    if (msg->is_object()) {
        auto t = msg->find("t");
        // get_ref throws when the value is not a string, so the type is tested first.
        if (t != msg->end() && t->is_string()) {
            const auto& type = t->get_ref<const std::string&>();
            if (type == "s" || type == "p" || type == "u" || type == "e") {
                // These four types go on unchanged, with whatever other fields they carry.
                send_message(state, *msg);
            } else if (type == "selftest-done" && state.selftest) {
                // Built anew, so no other field of the page's message is passed on; without
                // state.selftest the message is dropped.
                send_message(state, {{"t", "selftest-done"}});
            }
        }
    }
    // A message with an unknown or absent type is ignored, not rejected: the page still gets ok.
    return CommandReply::ok(nullptr);
}

CommandReply cmd_set_draw(const HostState& state, const nlohmann::json& args) {
    const auto* value = argument(args, "state");
    if (value == nullptr) return missing("state", "cmd_set_draw");
    auto next = read_draw_state(*value);
    if (!next) return invalid("state", "cmd_set_draw", next.error);
    set_draw(state, *next.value);
    return CommandReply::ok(nullptr);
}

// A number argument, or the rejection.
std::optional<CommandReply> number_argument(const nlohmann::json& args, const std::string& name,
                                            const std::string& command, double& out) {
    const auto* value = argument(args, name);
    if (value == nullptr) return missing(name, command);
    if (!value->is_number()) {
        return invalid(name, command,
                       std::string("invalid type: ") + value->type_name() + ", expected a number");
    }
    // Integers and floating-point numbers both arrive as double. On a rejection out keeps its old
    // value.
    out = value->get<double>();
    return std::nullopt;
}

CommandReply not_a_webview(const std::string& command) {
    return invalid("window", command, "the caller is not a window with a web view");
}

}  // namespace

CommandReply run_page_command(const HostState& state, const std::string& window_label,
                              const std::string& command, const nlohmann::json& args) {
    if (command == "cmd_stroke") return cmd_stroke(state, args);
    if (command == "cmd_set_draw") return cmd_set_draw(state, args);
    if (command == "cmd_toolbar_layout") {
        double width = 0;
        double height = 0;
        // A filled optional is the rejection, so the first bad argument ends the command before
        // the window is looked up.
        if (auto r = number_argument(args, "width", command, width)) return *r;
        if (auto r = number_argument(args, "height", command, height)) return *r;
        if (!shell_has_window(window_label)) return not_a_webview(command);
        toolbar_layout(window_label, width, height);
        return CommandReply::ok(nullptr);
    }
    if (command == "cmd_toolbar_drag") {
        if (!shell_has_window(window_label)) return not_a_webview(command);
        toolbar_drag(window_label);
        return CommandReply::ok(nullptr);
    }
    return CommandReply::fail("command " + command + " not found");
}

}  // namespace zeb
