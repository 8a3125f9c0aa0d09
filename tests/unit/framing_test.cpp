/*
 * Tests both directions of the framed connection, in which a body follows a four-byte length,
 * lowest byte first. The Reader tests run run_reader on its own thread, feed it bytes through one
 * pipe and look at the pending queue, the exit calls and the frames coming back through a second
 * pipe. The order matters: end the input, join the thread, drain the writer, and only then close
 * and read the output. The Sending tests leave the reader out and check whole frames under
 * concurrent senders and recovery from failed writes.
 */
#include "host/framing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "host/json_text.h"
#include "host/reader.h"
#include "host_fixture.h"

namespace zeb {
namespace {

using test::frame;
using test::Pipe;

// Runs the reader over a pipe that the test writes into, reading the host's output from a second
// pipe.
struct Reader : test::HostFixture {
    // The test writes to input and the reader takes from it; output carries the host's frames
    // back.
    Pipe input;
    Pipe output;
    std::thread thread;

    void SetUp() override {
        HostFixture::SetUp();
        // Replaces the state the base has just made, so frames go to the pipe and not to the
        // temporary file. These tests therefore read them with finish() and not with sent().
        state = make_host_state(output.write);
    }

    void TearDown() override {
        // Ending the input lets a reader left running by a failed test return. It must be joined
        // before the base cleans up, and destroying a joinable std::thread would terminate the
        // program. Closing twice is harmless, since Pipe clears its pointer.
        input.close_write();
        if (thread.joinable()) thread.join();
        HostFixture::TearDown();
    }

    void start() {
        // The thread uses this fixture's state and pipe until it is joined, so neither may be
        // replaced while it runs.
        thread = std::thread([this] { run_reader(state, input.read); });
    }

    // The frames written so far leave the writer, then the host's end of the pipe closes.
    void close_output() {
        // Draining comes first, or the writer could still be using the stream when it is closed.
        EXPECT_TRUE(out_drain(*state.out, std::chrono::seconds(5)));
        output.close_write();
    }

    void write(const std::string& bytes) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), input.write), bytes.size());
        // Without the flush the bytes would stay in the stdio buffer and the reader would wait for
        // them.
        ASSERT_EQ(std::fflush(input.write), 0);
    }

    // Waits for the reader to end, then the host's output frames.
    std::vector<std::string> finish() {
        // The reader returns only at the end of its input, so closing must precede the join.
        // Nothing reads the output before this point, so the frames have to fit in the pipe's
        // buffer.
        input.close_write();
        thread.join();
        close_output();
        return test::read_all_frames(output.read);
    }

    std::vector<std::string> queued() {
        // The reader thread fills this queue, so it is copied under its lock.
        std::lock_guard lock(state.pending->mutex);
        const auto& queue = state.pending->value.queue;
        return {queue.begin(), queue.end()};
    }
};

TEST_F(Reader, HelloComesFirstAsOneFrame) {
    start();
    input.close_write();
    thread.join();
    close_output();
    // Raw bytes are read here in place of finish(), to see the prefix itself. The hello text is
    // shorter than 256 bytes, so its length fits the first byte and the other three are zero.
    std::string bytes(64, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), output.read));
    const std::string hello =
        std::string(R"({"t":"hello","version":")") + ZEB_EXPECTED_VERSION + "\"}";
    EXPECT_EQ(bytes,
              std::string(1, static_cast<char>(hello.size())) + std::string(3, '\0') + hello);
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
}

TEST_F(Reader, EmptyFrameIsSkippedAndTheNextOneRead) {
    start();
    write(frame("") + frame(R"({"t":"clear"})"));
    input.close_write();
    // The empty frame neither ends the connection nor queues anything.
    EXPECT_EQ(finish().size(), 1u);  // hello alone
    EXPECT_EQ(queued(), std::vector<std::string>{R"({"t":"clear"})"});
}

TEST_F(Reader, LargestFrameIsAcceptedInclusive) {
    std::string body = R"({"t":"debug"})";
    // Trailing spaces are valid JSON whitespace, so the body has exactly the largest size and
    // still parses. The queue holds it without the padding, since messages are written out anew.
    body.resize(kMaxFrameBody, ' ');
    start();
    std::thread writer([&] { write(frame(body) + frame(R"({"t":"clear"})")); });
    writer.join();
    finish();
    EXPECT_EQ(queued(), (std::vector<std::string>{R"({"t":"debug"})", R"({"t":"clear"})"}));
}

TEST_F(Reader, OversizedPrefixEndsTheConnectionWithoutReadingTheBody) {
    for (uint32_t n : {kMaxFrameBody + 1, 0xFFFFFFFFu}) {
        fake::clear_calls();
        Pipe in;
        std::thread t([&] { run_reader(state, in.read); });
        std::string prefix;
        // Lowest byte first: a length of 0x00100001 would become 01 00 10 00.
        for (int i = 0; i < 4; ++i) prefix.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        // The write end stays open and no body follows: a reader that tried to read the body
        // would wait for ever.
        ASSERT_EQ(std::fwrite(prefix.data(), 1, 4, in.write), 4u);
        std::fflush(in.write);
        t.join();
        EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
    }
    EXPECT_TRUE(queued().empty());
}

TEST_F(Reader, TruncatedPrefixOrBodyEndsTheConnection) {
    // The explicit size 2 keeps the zero byte, which would otherwise end the string. The second
    // case is the prefix and 5 of the 13 announced body bytes.
    for (const std::string& bytes :
         {std::string("\x05\0", 2), frame(R"({"t":"clear"})").substr(0, 9)}) {
        fake::clear_calls();
        Pipe in;
        std::thread t([&] { run_reader(state, in.read); });
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), in.write), bytes.size());
        in.close_write();
        t.join();
        EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
    }
    EXPECT_TRUE(queued().empty());
}

TEST_F(Reader, FrameInManySmallPiecesIsOneMessage) {
    start();
    std::string bytes = frame(R"({"t":"p","id":"a","pts":[[0.1,0.2],[0.3,0.4]]})");
    // Each byte is flushed alone, so the reader has to collect both the prefix and the body over
    // many reads.
    for (char c : bytes) {
        write(std::string(1, c));
        std::this_thread::yield();
    }
    input.close_write();
    finish();
    EXPECT_EQ(queued(),
              std::vector<std::string>{R"({"id":"a","pts":[[0.1,0.2],[0.3,0.4]],"t":"p"})"});
}

TEST_F(Reader, TwoFramesInOneWriteAreTwoMessages) {
    start();
    // The second frame may arrive along with the first, and its bytes must not be lost.
    write(frame(R"({"t":"s","id":"x"})") + frame(R"({"t":"e","id":"x"})"));
    input.close_write();
    finish();
    EXPECT_EQ(queued(),
              (std::vector<std::string>{R"({"id":"x","t":"s"})", R"({"id":"x","t":"e"})"}));
}

TEST_F(Reader, UnreadableBodiesAreSkippedAndReadingGoesOn) {
    start();
    std::string deep(100000, '[');
    // In turn: nested too deep, not UTF-8, text after the value, and a number too large for a
    // double. The stop with trailing text must not be obeyed. The reader is already running, as
    // 200000 brackets may exceed what the pipe holds.
    write(frame(deep + std::string(100000, ']')) + frame("{\"t\":\"clear\xff\"}") +
          frame(R"({"t":"stop"} trailing)") + frame("1e999999") + frame(R"({"t":"clear"})"));
    input.close_write();
    finish();
    EXPECT_EQ(queued(), std::vector<std::string>{R"({"t":"clear"})"});
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});  // no stop: only the end
}

TEST_F(Reader, StopAsksForExitAndReadingGoesOn) {
    start();
    write(frame(R"({"t":"stop"})") + frame(R"({"t":"clear"})"));
    input.close_write();
    auto frames = finish();
    // One exit is for the stop and one for the end of the input.
    EXPECT_EQ(fake::calls(), (std::vector<std::string>{"exit 0", "exit 0"}));
    EXPECT_EQ(frames.size(), 1u);  // hello only: stop sends nothing
    EXPECT_EQ(queued(), std::vector<std::string>{R"({"t":"clear"})"});
}

struct Sending : test::HostFixture {};

// Concurrent senders against one pipe: every frame arrives whole.
TEST_F(Sending, ConcurrentSendMessageFramesStayWhole) {
    Pipe pipe;
    HostState shared = make_host_state(pipe.write);
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::string> received;
    // Reads while the senders run, because the ids alone come to 240000 bytes. A missing frame
    // ends the loop, and the size check below then fails.
    std::thread reader([&] {
        for (int i = 0; i < kThreads * kEach; ++i) {
            auto body = test::read_frame(pipe.read);
            if (!body) break;
            received.push_back(*body);
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Letter and length both identify the sender: number 2 sends 250 times c. Mixed
                // frames would break the JSON or the id.
                send_message(shared,
                             {{"t", "p"}, {"id", std::string(50 + t * 100, 'a' + t)}, {"n", i}});
            }
        });
    }
    for (auto& s : senders) s.join();
    reader.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& body : received) {
        auto value = parse_body(body);
        ASSERT_TRUE(value.is_object()) << body;
        auto id = value["id"].get<std::string>();
        int t = id[0] - 'a';
        EXPECT_EQ(id, std::string(50 + t * 100, 'a' + t));
        // Senders may interleave freely, but the numbers of any one of them must run from 0 to 299
        // without a gap.
        EXPECT_EQ(value["n"], next[t]++);  // each sender's frames in its own order
    }
}

TEST_F(Sending, FailedWriteDropsTheMessageAndTheNextStartsAfresh) {
#ifdef SIGPIPE
    // On POSIX systems, writing to a pipe with no reader kills the process by default; ignored,
    // the signal becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    Pipe pipe;
    HostState broken = make_host_state(pipe.write);
    pipe.close_read();
    send_message(broken, {{"t", "status"}, {"ok", true}, {"info", std::string(100000, 'x')}});
    // The drain succeeds although the write failed, so a dropped message does not stay queued. The
    // stream's error flag must be cleared too.
    EXPECT_TRUE(out_drain(*broken.out, std::chrono::seconds(5)));
    EXPECT_FALSE(std::ferror(pipe.write));
    // A read-only stream: every write fails.
    std::ofstream(dir / "read-only") << "";
    std::FILE* read_only = std::fopen((dir / "read-only").string().c_str(), "rb");
    ASSERT_NE(read_only, nullptr);
    HostState refused = make_host_state(read_only);
    send_message(refused, {{"t", "bye"}, {"reason", "user"}});
    // The writer has to be done with the stream before the test closes it.
    EXPECT_TRUE(out_drain(*refused.out, std::chrono::seconds(5)));
    EXPECT_FALSE(std::ferror(read_only));
    std::fclose(read_only);
}

}  // namespace
}  // namespace zeb
