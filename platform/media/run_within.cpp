#include "run_within.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sonarium::media {

namespace {
struct Finish {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};
}  // namespace

bool runWithin(int timeLimitMs, std::function<void()> work)
{
    auto finish = std::make_shared<Finish>();
    try {
        std::thread([finish, work = std::move(work)]() mutable {
            work();
            // What the work captured goes before the caller hears of it.
            work = nullptr;
            {
                std::lock_guard guard(finish->lock);
                finish->done = true;
            }
            finish->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the work was not done
    }
    std::unique_lock guard(finish->lock);
    return finish->ended.wait_for(guard, std::chrono::milliseconds(std::max(timeLimitMs, 0)),
                                  [&] { return finish->done; });
}

}  // namespace sonarium::media
