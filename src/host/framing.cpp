#include "host/framing.h"

#include <array>
#include <mutex>
#include <string>

#include "host/json_text.h"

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
    std::lock_guard lock(state.out->mutex);
    auto serialized = try_json_text(message);
    if (!serialized || serialized->size() > UINT32_MAX) return;
    const std::string& body = *serialized;
    std::FILE* out = state.out->file;
    if (out == nullptr) return;
    auto n = static_cast<uint32_t>(body.size());
    const std::array<unsigned char, 4> prefix{
        static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>((n >> 8) & 0xFF),
        static_cast<unsigned char>((n >> 16) & 0xFF), static_cast<unsigned char>((n >> 24) & 0xFF)};
    bool ok = std::fwrite(prefix.data(), 1, prefix.size(), out) == prefix.size() &&
              std::fwrite(body.data(), 1, body.size(), out) == body.size() && std::fflush(out) == 0;
    // The error is discarded; the next message starts afresh.
    if (!ok) std::clearerr(out);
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
