#include "host/framing.h"

#include <array>
#include <string>

#include "host/json_text.h"
#include "host/log.h"
#include "host/out_writer.h"
#include "platform/shell.h"

namespace zeb {

namespace {

// Reads exactly n bytes; false when the input ends or fails first.
bool read_exact(std::FILE* in, char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        std::size_t got = std::fread(data + done, 1, n - done, in);
        if (got == 0) return false;  // end of input or a read error
        done += got;
    }
    return true;
}

}  // namespace

void send_message(const HostState& state, const nlohmann::json& message) {
    auto serialized = try_json_text(message);
    if (!serialized || serialized->size() > UINT32_MAX) return;
    const std::string& body = *serialized;
    auto n = static_cast<uint32_t>(body.size());
    OutFrame frame;
    frame.bytes.reserve(4 + body.size());
    for (int shift = 0; shift < 32; shift += 8) {
        frame.bytes.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    frame.bytes += body;
    auto t = message.find("t");
    frame.droppable = t != message.end() && *t == "p";
    if (out_hand_over(state.out, std::move(frame)) == Handed::connection_dead) {
        // An extension that has not read 16 MiB is gone: end as at the end of the input.
        write_log("output: the browser has not read 16 MiB, ending the connection");
        shell_exit(0);
    }
}

std::optional<std::string> read_frame(std::FILE* in) {
    std::array<unsigned char, 4> prefix{};
    if (!read_exact(in, reinterpret_cast<char*>(prefix.data()), prefix.size())) return std::nullopt;
    uint32_t n = static_cast<uint32_t>(prefix[0]) | (static_cast<uint32_t>(prefix[1]) << 8) |
                 (static_cast<uint32_t>(prefix[2]) << 16) |
                 (static_cast<uint32_t>(prefix[3]) << 24);
    if (n > kMaxFrameBody) return std::nullopt;  // message too large: the body is not read
    std::string body(n, '\0');
    if (!read_exact(in, body.data(), n)) return std::nullopt;
    return body;
}

}  // namespace zeb
