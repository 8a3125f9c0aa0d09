// Stroke frames through the real reader, dispatch and the overlay push into the fake shell,
// against the floor of parsing and re-writing the same bodies with the JSON library alone.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake/fake_platform.h"
#include "host/floating_windows.h"
#include "host/framing.h"
#include "host/host_state.h"
#include "host/reader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 50000;
// An odd number, so the median is a round that was really measured.
constexpr int kRounds = 9;

// A "p" message of about 200 bytes, as the extension relays them.
std::string stroke_body(int i) {
    nlohmann::json pts = nlohmann::json::array();
    for (int k = 0; k < 7; ++k) {
        // The remainders spread the points while keeping them in range: x stays below 0.79 and y
        // below 0.80.
        pts.push_back({0.1 + (i % 97) * 0.0071 + k * 0.0013, 0.2 + (i % 89) * 0.0067 + k * 0.0011});
    }
    nlohmann::json msg = {{"t", "p"}, {"id", "peer-7f3a-" + std::to_string(i / 20)}, {"pts", pts}};
    // Twenty messages make one stroke: an "s" with the first point only, then 19 "p" messages of
    // seven points under the same id. Message 20 thus opens "peer-7f3a-1".
    if (i % 20 == 0) {
        msg = {{"t", "s"},          {"id", "peer-7f3a-" + std::to_string(i / 20)},
               {"tool", "pen"},     {"color", "#34c759"},
               {"w", 0.008},        {"pts", nlohmann::json::array({pts[0]})},
               {"from", "Alice Ř."}};
    }
    return msg.dump();
}

std::string frame(const std::string& body) {
    auto n = static_cast<uint32_t>(body.size());
    std::string out;
    // Puts the length's low byte first, whatever the machine's order. A body of 200 bytes starts
    // with C8 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out + body;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Works on its own copy, so the caller's rounds keep their order. The list must not be empty; of
// nine values it returns the fifth smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reader, dispatch and overlay push over an in-memory input, the overlay page already loaded.
double host_round(std::string& input, std::FILE* sink) {
    zeb::fake::reset();
    zeb::HostState state = zeb::make_host_state(sink);
    if (zeb::ensure_overlay(state)) return 0;
    // The page load is completed before the clock starts, so the timing covers delivery and not
    // queueing for a page that is still loading.
    zeb::fake::finish_load("overlay");
    // The stream reads straight from the string's buffer, so the input must stay alive and
    // unchanged until fclose.
    std::FILE* in = fmemopen(input.data(), input.size(), "rb");
    auto start = Clock::now();
    zeb::run_reader(state, in);
    double elapsed = seconds_since(start);
    std::fclose(in);
    return elapsed;
}

// Parsing and re-writing each body with the JSON library alone.
double floor_round(const std::vector<std::string>& bodies, std::size_t& bytes_out) {
    auto start = Clock::now();
    for (const auto& body : bodies) {
        auto value = nlohmann::json::parse(body, nullptr, false);
        // Adding up the sizes gives the written text a use, and main's exit status depends on the
        // sum.
        bytes_out += value.dump().size();
    }
    return seconds_since(start);
}

}  // namespace

int main() {
    std::vector<std::string> bodies;
    std::string input;
    std::size_t body_bytes = 0;
    // Both forms of the same messages are built before any timing: framed in one string for the
    // host, bare bodies for the floor.
    for (int i = 0; i < kMessages; ++i) {
        bodies.push_back(stroke_body(i));
        body_bytes += bodies.back().size();
        input += frame(bodies.back());
    }
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::vector<double> host;
    std::vector<double> floor;
    std::vector<double> ratios;
    std::size_t bytes_out = 0;
    for (int r = 0; r < kRounds; ++r) {
        // Host and floor run back to back in each round, so a slow spell of the machine tends to
        // hit both and largely cancels out in their ratio.
        double h = host_round(input, sink);
        double f = floor_round(bodies, bytes_out);
        host.push_back(h);
        floor.push_back(f);
        ratios.push_back(h / f);
    }
    // Counted after the loop, from what the fake overlay holds since the reset that began the last
    // round.
    std::size_t delivered = zeb::fake::scripts("overlay").size();
    std::fclose(sink);

    std::printf("messages per round      %d (mean body %.0f bytes), %d rounds\n", kMessages,
                static_cast<double>(body_bytes) / kMessages, kRounds);
    std::printf("delivered to overlay    %zu of %d in the last round\n", delivered, kMessages);
    // A median of 0.5 s would print as 100000 messages/s and 10 us per message.
    std::printf("host   (median)         %10.0f messages/s  %7.3f us/message\n",
                kMessages / median(host), median(host) / kMessages * 1e6);
    std::printf("floor  (median)         %10.0f messages/s  %7.3f us/message\n",
                kMessages / median(floor), median(floor) / kMessages * 1e6);
    std::printf("host / floor time       %.2f (median of per-round ratios; goal <= 1.50)\n",
                median(ratios));
    // Fails if the floor rounds wrote nothing.
    return bytes_out == 0 ? 1 : 0;
}
