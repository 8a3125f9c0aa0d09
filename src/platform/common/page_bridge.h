#pragma once

// The bridge between the pages and the command handler, the same on every web engine: a page's
// window.__zebInvoke(command, args) goes out as {id, command, args} (the arguments as their JSON
// text) and its promise settles on the reply that carries the same id, {id, ok, value} or
// {id, ok, error}. Each engine supplies only how a message goes out and how replies come back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace zeb::bridge {

// The answer to a command that a page sent, without the window it came from.
using CommandAnswer =
    std::function<CommandReply(const std::string& command, const std::string& args_json)>;

// The script that defines window.__zebInvoke. `engine` is a script expression that yields the
// engine's way out, {post(message), listen(settle)}, or nothing where the page has none.
std::string bridge_script(std::string_view engine);
// Runs the page's message (JSON text) through the answer, which is never empty, and gives the
// reply (JSON text); none when the message carries no id to answer to.
std::optional<std::string> answer_message(const std::string& message, const CommandAnswer& answer);

}  // namespace zeb::bridge
