#pragma once

// Shared by the host tests: a fresh fake world, a host state writing into a pipe, frame reading.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "host/host_start.h"
#include "host/host_state.h"
#include "host/share.h"

namespace zeb::test {

// Both ends of a pipe as FILE*s.
struct Pipe {
    std::FILE* read = nullptr;
    std::FILE* write = nullptr;

    Pipe() {
        int fds[2];
#ifdef _WIN32
        EXPECT_EQ(::_pipe(fds, 1 << 16, _O_BINARY), 0);
#else
        EXPECT_EQ(::pipe(fds), 0);
#endif
        read = ::fdopen(fds[0], "rb");
        write = ::fdopen(fds[1], "wb");
    }
    ~Pipe() {
        close_write();
        close_read();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void close_write() {
        if (write != nullptr) std::fclose(write);
        write = nullptr;
    }
    void close_read() {
        if (read != nullptr) std::fclose(read);
        read = nullptr;
    }
};

inline std::string frame(const std::string& body) {
    auto n = static_cast<uint32_t>(body.size());
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out + body;
}

// The next frame's body, or none at the end of the input.
inline std::optional<std::string> read_frame(std::FILE* in) {
    unsigned char prefix[4];
    if (std::fread(prefix, 1, 4, in) != 4) return std::nullopt;
    uint32_t n = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (uint32_t(prefix[3]) << 24);
    std::string body(n, '\0');
    if (n > 0 && std::fread(body.data(), 1, n, in) != n) return std::nullopt;
    return body;
}

// Every frame until the end of the input.
inline std::vector<std::string> read_all_frames(std::FILE* in) {
    std::vector<std::string> bodies;
    while (auto body = read_frame(in)) bodies.push_back(*body);
    return bodies;
}

// A fresh fake world whose temporary directory is a folder of this test, and a host state
// whose output is a temporary file read back with `sent()`.
struct HostFixture : ::testing::Test {
    std::filesystem::path dir;
    std::FILE* out = nullptr;
    HostState state;

    void SetUp() override {
        fake::reset();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("zeb-host-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
               info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fake::with_world([&](fake::World& w) { w.temp_dir = dir; });
        out = std::tmpfile();
        state = make_host_state(out);
    }

    void TearDown() override {
        state.share_generation->fetch_add(1);
        join_followers(state);
        (void)out_drain(*state.out, std::chrono::seconds(5));
        std::fclose(out);
        std::filesystem::remove_all(dir);
    }

    // Frame bodies written to the extension so far.
    std::vector<std::string> sent() {
        EXPECT_TRUE(out_drain(*state.out, std::chrono::seconds(5)));
        std::fflush(out);
        std::rewind(out);
        auto bodies = read_all_frames(out);
        std::fseek(out, 0, SEEK_END);
        return bodies;
    }

    // The last frame written to the extension; empty when none was.
    std::string last_status() {
        auto frames = sent();
        return frames.empty() ? "" : frames.back();
    }

    // The frame of a "status" message, as the host writes it.
    static std::string status(bool ok, const std::string& info) {
        return std::string(R"({"info":")") + info + R"(","ok":)" + (ok ? "true" : "false") +
               R"(,"t":"status"})";
    }

    // Host start-up over `state`, as the browser starts the host, with an input that ends at once:
    // the tray, the shortcuts and the reader's hello are in place when it returns.
    void start_host() {
        Pipe input;
        std::thread reader;
        ASSERT_FALSE(host_start_with(state, std::nullopt, HostIo{input.read, [](int) {}}, reader));
        input.close_write();
        reader.join();
    }

    // Lines of the log file, without the time and process id.
    std::vector<std::string> log_lines() {
        std::ifstream in(dir / "zeb-overlay.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            auto end = line.find("] ");
            lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return lines;
    }

    // Recorded platform calls that begin with the prefix.
    static std::vector<std::string> calls_with(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : fake::calls()) {
            if (c.starts_with(prefix)) out.push_back(c);
        }
        return out;
    }

    static void add_monitor(const std::string& name, int64_t handle, ScreenRect rect,
                            bool primary = false) {
        fake::with_world([&](fake::World& w) {
            w.monitors.push_back(Monitor{name, handle, rect, primary});
        });
    }
};

}  // namespace zeb::test
