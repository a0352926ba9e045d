#include "host_frame_clock.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex clock_lock;
std::condition_variable ticked;
long long frames = 0;

}  // namespace

void frame_presented() {
    {
        std::lock_guard hold(clock_lock);
        ++frames;
    }
    ticked.notify_all();
}

bool wait_for_frames(int count, DWORD bound_ms) {
    std::unique_lock hold(clock_lock);
    const long long goal = frames + count;
    return ticked.wait_for(hold, std::chrono::milliseconds(bound_ms),
                           [&] { return frames >= goal; });
}
