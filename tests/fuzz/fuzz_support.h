#pragma once

// Shared by the fuzz targets: a failed property ends the run as a crash, and the host's output
// is caught in a temporary file and read back frame by frame.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/out_writer.h"

namespace zeb::fuzz {

// A property that does not hold is a finding: libFuzzer keeps the input that broke it.
inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// The host's output stream. A real file, not a memory stream: the writer makes its stream
// unbuffered, which a memory stream does not survive.
struct Output {
    std::FILE* file = std::tmpfile();

    Output() { check(file != nullptr, "the output stream opens"); }
    ~Output() { std::fclose(file); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The bodies written so far, once the writer has written them; every frame must be whole,
    // with nothing after the last.
    std::vector<std::string> frames(OutWriter& writer) {
        check(out_drain(writer, std::chrono::seconds(5)), "the queued output is written");
        const long end = std::ftell(file);
        std::string written(static_cast<std::size_t>(end), '\0');
        std::rewind(file);
        check(std::fread(written.data(), 1, written.size(), file) == written.size(),
              "the output reads back");
        const char* data = written.data();
        const std::size_t size = written.size();
        std::vector<std::string> bodies;
        std::size_t at = 0;
        while (at < size) {
            check(size - at >= 4, "a frame's length prefix is whole");
            const auto* prefix = reinterpret_cast<const unsigned char*>(data + at);
            const std::size_t n = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) |
                                  (static_cast<std::size_t>(prefix[3]) << 24);
            at += 4;
            check(size - at >= n, "a frame's body is whole");
            bodies.emplace_back(data + at, n);
            at += n;
        }
        return bodies;
    }
};

}  // namespace zeb::fuzz
