#pragma once

// Native-messaging framing: 4-byte little-endian length, then the UTF-8 JSON body.

#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "host/host_state.h"

namespace zeb {

// The largest accepted incoming body, inclusive.
inline constexpr uint32_t kMaxFrameBody = 16u * 1024u * 1024u;

// Writes one frame to the extension with the `out` lock held for prefix, body and flush. A
// message that cannot be serialized or written is dropped; nothing is reported.
void send_message(const HostState& state, const nlohmann::json& message);

// The reader thread's body: sends hello, then reads frames from `in` and dispatches each, until
// the input ends, fails or announces more than kMaxFrameBody bytes (the body is then not read);
// then asks the shell to exit with code 0 and returns. `in` is used by this call alone.
void run_reader(const HostState& state, std::FILE* in);

}  // namespace zeb
