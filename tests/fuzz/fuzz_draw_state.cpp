// Any JSON text as a drawing state, as cmd_set_draw receives it. Reading never fails hard; a
// state that is read writes out as text that reads back to the same state, and its log line
// shows a highlighter size that reads back to the same number.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_support.h"
#include "host/draw_state.h"
#include "host/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value = zeb::parse_body(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto state = zeb::read_draw_state(value);
    if (!state) return 0;
    const auto log = zeb::draw_state_log_text(*state.value);
    constexpr std::string_view kSize = ", hl_size: ";
    const auto from = log.rfind(kSize);
    zeb::fuzz::check(from != std::string::npos && log.ends_with(" }"), "the log line is whole");
    double logged = 0;
    const char* first = log.data() + from + kSize.size();
    const char* last = log.data() + log.size() - 2;
    const auto read = std::from_chars(first, last, logged);
    zeb::fuzz::check(read.ec == std::errc() && read.ptr == last && logged == state.value->hl_size,
                     "the logged size reads back");
    const auto again = zeb::read_draw_state(zeb::parse_body(zeb::draw_state_json(*state.value)));
    zeb::fuzz::check(again && *again.value == *state.value, "a drawing state reads back unchanged");
    return 0;
}
