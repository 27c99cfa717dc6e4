#include "run_within.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace sonarium::media {

struct WorkAway::Finish {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

WorkAway::WorkAway(std::function<void()> work)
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
        return;  // no thread to be had
    }
    finish_ = std::move(finish);
}

bool WorkAway::waitFor(int timeLimitMs) const
{
    if (!finish_)
        return false;
    std::unique_lock guard(finish_->lock);
    return finish_->ended.wait_for(guard, std::chrono::milliseconds(std::max(timeLimitMs, 0)),
                                   [&] { return finish_->done; });
}

bool runWithin(int timeLimitMs, std::function<void()> work)
{
    return WorkAway(std::move(work)).waitFor(timeLimitMs);
}

}  // namespace sonarium::media
