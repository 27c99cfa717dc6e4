#include "run_within.h"

#include "program_end.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace sonarium::media {

struct WorkAway::Finish {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

namespace {

// Every thread of work away, until it is joined. Kept for the whole life
// of the process and never destroyed: a thread held past the program's end
// must find it as it was.
struct Threads {
    struct Entry {
        std::thread thread;
        std::shared_ptr<WorkAway::Finish> finish;
    };
    std::mutex lock;
    std::condition_variable oneEnded;
    std::list<Entry> entries;
};

Threads& threads()
{
    static Threads* all = new Threads;
    return *all;
}

bool ended(const std::shared_ptr<WorkAway::Finish>& finish)
{
    std::lock_guard guard(finish->lock);
    return finish->done;
}

// Joins the threads whose work has ended (they have only their own end
// left to run); the caller holds the list's lock.
void joinEnded(Threads& all)
{
    for (auto it = all.entries.begin(); it != all.entries.end();) {
        if (ended(it->finish)) {
            it->thread.join();
            it = all.entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

WorkAway::WorkAway(std::function<void()> work)
{
    auto finish = std::make_shared<Finish>();
    Threads& all = threads();
    std::lock_guard guard(all.lock);
    joinEnded(all);
    try {
        std::thread thread([finish, work = std::move(work)]() mutable {
            work();
            // What the work captured goes before the caller hears of it.
            work = nullptr;
            {
                std::lock_guard guard(finish->lock);
                finish->done = true;
            }
            finish->ended.notify_all();
            threads().oneEnded.notify_all();
        });
        all.entries.push_back({std::move(thread), finish});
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

bool joinAllWorkAway(int timeLimitMs)
{
    Threads& all = threads();
    const QDeadlineTimer deadline(std::max(timeLimitMs, 0));
    std::unique_lock guard(all.lock);
    for (;;) {
        joinEnded(all);
        if (all.entries.empty())
            return true;
        if (deadline.hasExpired())
            return false;
        // A thread's end is told under its own lock, not this one: look
        // again every little while as well.
        all.oneEnded.wait_for(guard, std::chrono::milliseconds(std::min<qint64>(deadline.remainingTime(), 20)));
    }
}

}  // namespace sonarium::media
