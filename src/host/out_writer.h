#pragma once

// The one writer of standard output. Senders hand over whole frames and never wait for the
// channel: a browser that stops reading must not stall the event loop, where the presenter's
// strokes, the shortcuts and the tray are served. A thread of the writer's own writes the queued
// frames in the order they were handed over, each one whole; it ends when the queue is empty.
//
// What gives way when the extension does not read:
// - over kOutSoftLimit queued bytes, the presenter's "p" frames (points added to a stroke) are
//   dropped as they come; every other frame ("s", "u", "e", status, bye, hello, selftest-done)
//   is still queued, so a stroke still starts and ends on the other side;
// - a frame that would take the queue over kOutHardLimit means the extension is gone for good:
//   the queue is dropped, nothing more is written, and the sender ends the connection as at the
//   end of the input.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace zeb {

inline constexpr std::size_t kOutSoftLimit = std::size_t{1} << 20;   // 1 MiB
inline constexpr std::size_t kOutHardLimit = std::size_t{16} << 20;  // 16 MiB

// How long the end of the program gives the writer to send what is queued, bye included.
inline constexpr std::chrono::milliseconds kOutExitDrain{1000};

struct OutFrame {
    std::string bytes;       // length prefix and body
    bool droppable = false;  // gives way first when the extension does not read
};

// Everything under `mutex`; `file` is written by the writer thread alone.
struct OutWriter {
    std::mutex mutex;
    std::condition_variable idle;  // signalled when the queue has been written out
    std::FILE* file = nullptr;
    std::deque<OutFrame> queue;
    std::size_t queued_bytes = 0;  // of the queue and the frame being written
    bool writing = false;          // a writer thread is at work
    bool dead = false;             // the hard limit was reached: nothing more is written
};

// A writer for the stream, which it uses unbuffered from now on: a frame in flight never waits
// in a buffer that the process's exit would try to flush.
std::shared_ptr<OutWriter> make_out_writer(std::FILE* file);

enum class Handed { queued, dropped, connection_dead };

// Queues one frame and returns at once. connection_dead only to the sender whose frame went over
// the hard limit; later frames are dropped.
Handed out_hand_over(const std::shared_ptr<OutWriter>& writer, OutFrame frame);

// Waits until every queued frame has been written, at most `timeout`; true when all were.
bool out_drain(OutWriter& writer, std::chrono::milliseconds timeout);

}  // namespace zeb
