#pragma once

// Native-messaging framing: 4-byte little-endian length, then the UTF-8 JSON body.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/host_state.h"

namespace zeb {

// The largest accepted incoming body, inclusive.
inline constexpr uint32_t kMaxFrameBody = 16u * 1024u * 1024u;

// Hands one frame to the output writer and returns at once (host/out_writer.h says what gives
// way when the extension stops reading). A message that cannot be serialized or written is
// dropped; nothing is reported.
void send_message(const HostState& state, const nlohmann::json& message);

// The body of the next frame; none when the input ends or fails first, or when the frame
// announces more than kMaxFrameBody bytes (the body is then not read).
std::optional<std::string> read_frame(std::FILE* in);

}  // namespace zeb
