// Any bytes on standard input: the reader takes them as frames and dispatches each into the
// recording platform, with one monitor to share. The overlay page finishes loading once the
// reader has taken the first half of the input, so messages meet both the queue and the page.
// No other application's window exists, so a window share is never followed (a follower polls
// every 80 ms, which would set the pace of every input).
//
// Whatever arrives, the host answers in whole frames, hello first, each a JSON object naming its
// type; it hands the overlay page only objects it can read back; and it asks to exit with 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "fake/fake_platform.h"
#include "fuzz_support.h"
#include "host/host_state.h"
#include "host/json_text.h"
#include "host/reader.h"
#include "host/share.h"

namespace {

// Standard input: the first half, then the overlay's load, then the rest.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t half;
    size_t at = 0;
    bool loaded = false;
};

ssize_t read_input(void* cookie, char* buffer, size_t wanted) {
    auto& input = *static_cast<Input*>(cookie);
    if (input.at == input.half && !input.loaded) {
        input.loaded = true;
        zeb::fake::finish_load("overlay");
    }
    const size_t end = input.at < input.half ? input.half : input.size;
    const size_t n = std::min(wanted, end - input.at);
    std::memcpy(buffer, input.data + input.at, n);
    input.at += n;
    return static_cast<ssize_t>(n);
}

bool names_its_type(const nlohmann::json& message) {
    if (!message.is_object()) return false;
    auto t = message.find("t");
    return t != message.end() && t->is_string();
}

void check_overlay_scripts() {
    constexpr std::string_view kApply = "window.zebApply(";
    for (const auto& script : zeb::fake::scripts("overlay")) {
        if (!script.starts_with(kApply)) continue;
        zeb::fuzz::check(script.ends_with(")"), "an overlay call is closed");
        const auto argument =
            std::string_view(script).substr(kApply.size(), script.size() - kApply.size() - 1);
        zeb::fuzz::check(names_its_type(zeb::parse_body(argument)),
                         "the overlay page is handed a message it can read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zeb::fake::reset();
    zeb::fake::with_world([](zeb::fake::World& w) {
        w.monitors.push_back(zeb::Monitor{"DP-1", 7, {0, 0, 1920, 1080}, true});
        w.env["ZEB_SELFTEST"] = "1";
    });
    zeb::fuzz::Output output;
    const zeb::HostState state = zeb::make_host_state(output.file);

    Input input{data, size, size / 2};
    std::FILE* in = fopencookie(&input, "rb", {read_input, nullptr, nullptr, nullptr});
    zeb::fuzz::check(in != nullptr, "the input stream opens");
    zeb::run_reader(state, in);
    std::fclose(in);
    state.share_generation->fetch_add(1);
    zeb::join_followers(state);

    const auto frames = output.frames(*state.out);
    zeb::fuzz::check(!frames.empty(), "the host says hello");
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto message = zeb::parse_body(frames[i]);
        zeb::fuzz::check(names_its_type(message), "every frame is a JSON object naming its type");
        zeb::fuzz::check((i == 0) == (message["t"] == "hello"), "hello comes first, and once");
    }
    check_overlay_scripts();
    std::optional<int> exit_code;
    zeb::fake::with_world([&](zeb::fake::World& w) { exit_code = w.exit_code; });
    zeb::fuzz::check(exit_code == 0, "the reader asks to exit with 0");
    return 0;
}
