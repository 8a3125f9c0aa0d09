// The queue every thread's window call goes through, with a loop of its own on a thread: the
// order of the tasks, the wait for room with the outstanding work, and closing with tasks still
// queued. Waits here wait for what they expect; a wrong queue shows as a failed check, or as a
// producer that never returns.

#include "platform/common/loop_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "test_loop.h"

namespace zeb::loop {

namespace {

TEST(LoopTasks, TasksFromSeveralThreadsRunOnTheLoopInTheOrderEachProducerPostedThem) {
    constexpr int kProducers = 4;
    // More than the queue lets wait: the producers wait for room as the real ones do.
    constexpr int kTasksEach = static_cast<int>(kMaxUndone);
    TestLoop loop;
    // Written only on the loop thread.
    std::vector<std::vector<int>> ran(kProducers);
    std::atomic<int> off_loop = 0;

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kTasksEach; ++i) {
                wait_for_room();
                post_to_loop([&, p, i] {
                    if (!on_loop_thread()) ++off_loop;
                    ran[p].push_back(i);
                });
            }
        });
    }
    for (auto& producer : producers) producer.join();
    loop.run_on_loop([] {});

    EXPECT_EQ(off_loop, 0);
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(ran[p].size(), static_cast<std::size_t>(kTasksEach)) << "producer " << p;
        for (int i = 0; i < kTasksEach; ++i) ASSERT_EQ(ran[p][i], i) << "producer " << p;
    }
}

TEST(LoopTasks, OnTheLoopThreadPostsAndCallsRunAtOnceAndAFullQueueIsNoReasonToWait) {
    TestLoop loop;
    for (std::size_t i = 0; i < kMaxUndone; ++i) begin_outstanding();
    bool posted_ran_within = false;
    int called = 0;
    bool waited_for_room = false;
    loop.run_on_loop([&] {
        bool ran = false;
        post_to_loop([&] { ran = true; });
        posted_ran_within = ran;
        called = call_on_loop<int>([] { return 7; }, -1);
        // The loop would wait on itself.
        wait_for_room();
        waited_for_room = true;
    });
    for (std::size_t i = 0; i < kMaxUndone; ++i) end_outstanding();
    EXPECT_TRUE(posted_ran_within);
    EXPECT_EQ(called, 7);
    EXPECT_TRUE(waited_for_room);
}

// How the queue is filled before a producer asks for room, and what makes room after.
enum class MakeRoom { kNothing, kRunTheTasks, kEndOutstanding, kClose };

struct RoomCase {
    const char* name;
    std::size_t queued;
    std::size_t outstanding;
    MakeRoom make_room;
};

TEST(LoopTasks, AProducerWaitsWhileQueuedAndOutstandingWorkReachTheLimit) {
    const RoomCase cases[] = {
        {"one short of the limit", kMaxUndone - 2, 1, MakeRoom::kNothing},
        {"queued tasks at the limit", kMaxUndone, 0, MakeRoom::kRunTheTasks},
        {"queued and outstanding at the limit", kMaxUndone - 1, 1, MakeRoom::kEndOutstanding},
        {"outstanding work alone at the limit", 0, kMaxUndone, MakeRoom::kEndOutstanding},
        {"full when the queue closes", kMaxUndone / 2, kMaxUndone / 2, MakeRoom::kClose},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLoop loop;
        Gate gate(loop);
        for (std::size_t i = 0; i < c.queued; ++i) post_to_loop([] {});
        for (std::size_t i = 0; i < c.outstanding; ++i) begin_outstanding();

        std::atomic<bool> room_made = false;
        std::promise<void> asking;
        std::promise<bool> passed;
        std::thread producer([&] {
            asking.set_value();
            wait_for_room();
            passed.set_value(room_made);
        });
        asking.get_future().wait();
        if (c.make_room != MakeRoom::kNothing) room_made = true;
        std::size_t still_outstanding = c.outstanding;
        switch (c.make_room) {
            case MakeRoom::kNothing:
                break;
            case MakeRoom::kRunTheTasks:
                gate.release();
                break;
            case MakeRoom::kEndOutstanding:
                end_outstanding();
                --still_outstanding;
                break;
            case MakeRoom::kClose:
                close_loop_tasks();
                break;
        }
        // Below the limit the producer must pass with nothing done; at it, only once room is
        // made (a producer that passed early saw room_made still false).
        EXPECT_EQ(passed.get_future().get(), c.make_room != MakeRoom::kNothing);
        producer.join();
        for (std::size_t i = 0; i < still_outstanding; ++i) end_outstanding();
    }
}

TEST(LoopTasks, ClosingDropsTheQueuedTasksGivesWaitingCallersTheirFallbackAndRefusesMore) {
    constexpr int kCallers = 3;
    auto token = std::make_shared<int>(0);
    std::atomic<int> ran = 0;
    std::vector<int> answers(kCallers, 0);
    std::vector<std::thread> callers;
    {
        TestLoop loop;
        Gate gate(loop);
        for (int i = 0; i < 8; ++i) post_to_loop([token, &ran] { ++ran; });
        for (int c = 0; c < kCallers; ++c) {
            callers.emplace_back([&answers, &ran, c] {
                answers[c] = call_on_loop<int>(
                    [&ran] {
                        ++ran;
                        return 1;
                    },
                    -1);
            });
        }
        close_loop_tasks();
        EXPECT_EQ(token.use_count(), 1) << "the queued tasks were kept";
        for (auto& caller : callers) caller.join();
        gate.release();
    }
    post_to_loop([token, &ran] { ++ran; });
    EXPECT_EQ(token.use_count(), 1) << "a task posted after closing was kept";
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(answers, std::vector<int>(kCallers, -1));
}

}  // namespace

}  // namespace zeb::loop
