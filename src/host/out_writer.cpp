/*
 * Queues outgoing frames under a lock and writes them from a detached thread that exists only
 * while there is work. A sender starts that thread when none is running; the thread clears the
 * flag when it finds the queue empty, and that wakes whoever is draining. The byte count decides
 * which frames are refused.
 */
#include "host/out_writer.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace zeb {

namespace {

// Writes the queue out, oldest first, and ends once it is empty, so an idle writer holds no
// thread.
void write_queued(const std::shared_ptr<OutWriter>& writer) {
    std::unique_lock lock(writer->mutex);
    while (!writer->queue.empty()) {
        OutFrame frame = std::move(writer->queue.front());
        writer->queue.pop_front();
        // The lock is released for the write, so a blocked stream does not hold up senders.
        lock.unlock();
        std::FILE* file = writer->file;
        bool ok =
            std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), file) == frame.bytes.size() &&
            std::fflush(file) == 0;
        // A failed write drops that frame; the next one starts afresh.
        if (!ok) std::clearerr(file);
        lock.lock();
        // Bytes are subtracted only after the write, so the frame in flight still counts towards
        // the limits.
        writer->queued_bytes -= std::min(writer->queued_bytes, frame.bytes.size());
    }
    // The flag falls under the same lock that found the queue empty, so a frame handed over next
    // starts a new thread and is not stranded.
    writer->writing = false;
    writer->idle.notify_all();
}

}  // namespace

std::shared_ptr<OutWriter> make_out_writer(std::FILE* file) {
    auto writer = std::make_shared<OutWriter>();
    writer->file = file;
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return writer;
}

Handed out_hand_over(const std::shared_ptr<OutWriter>& writer, OutFrame frame) {
    std::lock_guard lock(writer->mutex);
    if (writer->dead || writer->file == nullptr) return Handed::dropped;
    const std::size_t after = writer->queued_bytes + frame.bytes.size();
    // With 1,048,000 bytes queued, a droppable frame of 1,000 would exceed 1,048,576 and is
    // refused; any other frame goes on.
    if (frame.droppable && after > kOutSoftLimit) return Handed::dropped;
    if (after > kOutHardLimit) {
        writer->dead = true;
        writer->queue.clear();
        return Handed::connection_dead;
    }
    writer->queued_bytes = after;
    writer->queue.push_back(std::move(frame));
    if (!writer->writing) {
        writer->writing = true;
        std::thread([writer] { write_queued(writer); }).detach();
    }
    return Handed::queued;
}

bool out_drain(OutWriter& writer, std::chrono::milliseconds timeout) {
    std::unique_lock lock(writer.mutex);
    return writer.idle.wait_for(lock, timeout, [&] { return !writer.writing; });
}

}  // namespace zeb
