#include "host/out_writer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/framing.h"
#include "host/host_start.h"
#include "host/json_text.h"
#include "host/tray_menu.h"
#include "host_fixture.h"

namespace zeb {
namespace {

using namespace std::chrono_literals;

// The host writes into a pipe whose reader has stopped reading.
struct Stalled : test::HostFixture {
    test::Pipe pipe;
    HostState stalled;

    void SetUp() override {
        HostFixture::SetUp();
#ifdef SIGPIPE  // Windows has none: a write to a closed pipe fails there by itself
        std::signal(SIGPIPE, SIG_IGN);
#endif
        stalled = make_host_state(pipe.write);
    }

    void TearDown() override {
        pipe.close_read();  // a writer still blocked on the pipe fails and ends
        EXPECT_TRUE(out_drain(*stalled.out, 5s));
        HostFixture::TearDown();
    }

    // Runs the work; true when it returned while nobody read. Work that waits for the reader
    // stops making progress: it is let go by closing the pipe, and the test fails instead of
    // hanging. Slowness alone (a busy machine) is not taken for waiting.
    bool returns(const std::function<void(const std::function<void()>&)>& work) {
        std::atomic<long> progress = 0;
        auto running = std::async(std::launch::async, [&] { work([&] { ++progress; }); });
        long seen = -1;
        while (running.wait_for(5s) != std::future_status::ready) {
            if (progress == seen) {
                pipe.close_read();
                return false;
            }
            seen = progress;
        }
        return true;
    }

    static int exits() {
        int n = 0;
        for (const auto& c : fake::calls()) n += c == "exit 0" ? 1 : 0;
        return n;
    }
};

nlohmann::json points_message(int n) {
    auto pts = nlohmann::json::array();
    for (int i = 0; i < 24; ++i) pts.push_back({0.1234, 0.5678});
    return {{"t", "p"}, {"id", "o1"}, {"n", n}, {"pts", pts}};
}

TEST_F(Stalled, SendersNeverWaitAndPointsGiveWayFirstWithFramesWholeAndInOrder) {
    constexpr int kPoints = 8000;  // about 3 MiB of "p", well over the soft limit
    ASSERT_TRUE(returns([&](const auto& step) {
        for (int i = 0; i < kPoints; ++i) {
            send_message(stalled, points_message(i));
            if (i % 100 == 99) {
                send_message(stalled, {{"t", "status"}, {"ok", true}, {"info", std::to_string(i)}});
            }
            step();
        }
        send_message(stalled, {{"t", "e"}, {"id", "o1"}});
    })) << "a sender waited for the stalled reader";
    EXPECT_EQ(exits(), 0);

    std::vector<nlohmann::json> received;
    while (auto body = test::read_frame(pipe.read)) {
        received.push_back(parse_body(*body));
        if (received.back()["t"] == "e") break;
    }
    std::vector<int> statuses;
    std::vector<int> points;
    for (const auto& m : received) {
        ASSERT_TRUE(m.is_object()) << "a frame arrived broken";
        if (m["t"] == "status") statuses.push_back(std::stoi(m["info"].get<std::string>()));
        if (m["t"] == "p") points.push_back(m["n"]);
    }
    ASSERT_EQ(statuses.size(), static_cast<std::size_t>(kPoints / 100)) << "a status was dropped";
    for (std::size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], int(i) * 100 + 99);
    EXPECT_EQ(received.back()["t"], "e");
    ASSERT_FALSE(points.empty());
    EXPECT_LT(points.size(), static_cast<std::size_t>(kPoints)) << "no point frame gave way";
    EXPECT_EQ(points.front(), 0) << "the oldest points were queued before the limit";
    for (std::size_t i = 1; i < points.size(); ++i) ASSERT_LT(points[i - 1], points[i]);
}

TEST_F(Stalled, PastTheHardLimitTheConnectionEndsOnceAsAtTheEndOfInput) {
    const std::string info(64 * 1024, 'x');
    ASSERT_TRUE(returns([&](const auto& step) {
        for (int i = 0; i < 400; ++i) {  // 25 MiB of status frames, none of them droppable
            send_message(stalled, {{"t", "status"}, {"ok", false}, {"info", info}});
            step();
        }
    }));
    EXPECT_EQ(exits(), 1);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "output: the browser has not read 16 MiB, ending the connection");
    // Nothing more is queued once the connection is dead.
    send_message(stalled, {{"t", "bye"}, {"reason", "user"}});
    EXPECT_EQ(exits(), 1);
    std::lock_guard lock(stalled.out->mutex);
    EXPECT_TRUE(stalled.out->queue.empty());
}

TEST_F(Stalled, QuitAndTheEndOfTheProgramGiveTheOutputABoundedMoment) {
    const std::string info(200 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        send_message(stalled, {{"t", "status"}, {"ok", true}, {"info", info}});
    }
    auto hooks = host_hooks(stalled, HostIo{nullptr, [](int) {}});
    ASSERT_TRUE(returns([&](const auto&) {
        handle_menu(stalled, "quit");
        hooks.finish();
    })) << "the end of the program waited for the stalled reader";
    EXPECT_EQ(exits(), 1);
    EXPECT_FALSE(out_drain(*stalled.out, 0ms)) << "the frames should still be queued";
}

// A browser that reads: everything queued before the quit, bye last, has left the process by
// the time the program ends.
TEST_F(Stalled, TheEndOfTheProgramWaitsForByeWhileTheBrowserReads) {
    std::vector<std::string> types;
    std::thread reader([&] {
        while (auto body = test::read_frame(pipe.read)) {
            types.push_back(parse_body(*body)["t"]);
            if (types.back() == "bye") break;
        }
    });
    // Frames that the pipe holds at once: the moment is the writer's, not the reader's.
    for (int i = 0; i < 3; ++i) {
        send_message(stalled, {{"t", "status"}, {"ok", true}, {"info", std::to_string(i)}});
    }
    handle_menu(stalled, "quit");
    host_hooks(stalled, HostIo{nullptr, [](int) {}}).finish();
    EXPECT_TRUE(out_drain(*stalled.out, 0ms)) << "bye had not left when the program ended";
    reader.join();
    EXPECT_EQ(types, (std::vector<std::string>{"status", "status", "status", "bye"}));
    EXPECT_EQ(exits(), 1);
}

}  // namespace
}  // namespace zeb
