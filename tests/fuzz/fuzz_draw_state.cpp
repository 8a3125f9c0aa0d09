// Any JSON text as a drawing state, as cmd_set_draw receives it. Reading never fails hard, and a
// state that is read writes out as text that reads back to the same state.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "host/draw_state.h"
#include "host/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value = zeb::parse_body(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto state = zeb::read_draw_state(value);
    if (!state) return 0;
    (void)zeb::draw_state_log_text(*state.value);
    const auto again = zeb::read_draw_state(zeb::parse_body(zeb::draw_state_json(*state.value)));
    zeb::fuzz::check(again && *again.value == *state.value, "a drawing state reads back unchanged");
    return 0;
}
