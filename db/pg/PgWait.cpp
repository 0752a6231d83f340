#include "db/pg/PgWait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <thread>

namespace pg {

namespace {
// Short enough that a window repaints smoothly, long enough to cost nothing.
constexpr serverwait::Millis kSlice{40};
// When the watcher was last asked: data coming steadily asks it no less often.
serverwait::TimePoint lastAsked{};
}  // namespace

SocketWait::SocketWait(serverwait::Millis limit, bool userMayGiveUp)
    : start_(serverwait::now()), deadline_(start_ + limit), userMayGiveUp_(userMayGiveUp) {
    if (const auto end = serverwait::deadline()) deadline_ = std::min(deadline_, *end);
}

SocketWait::~SocketWait() {
    if (watched_)
        if (serverwait::Watcher* w = serverwait::watcher()) w->ended();
}

bool SocketWait::watcherSaysGoOn() {
    serverwait::Watcher* w = serverwait::watcher();
    if (!w) return true;
    watched_ = true;
    lastAsked = serverwait::now();
    const bool goOn = w->goOn(std::chrono::duration_cast<serverwait::Millis>(serverwait::now() - start_));
    return goOn || !userMayGiveUp_;
}

void SocketWait::giveUp(serverwait::GaveUp why) {
    if (gaveUp_ == serverwait::GaveUp::No) gaveUp_ = why;
}

bool SocketWait::slice(int fd, bool write) {
    if (gaveUp_ != serverwait::GaveUp::No) return false;
    const serverwait::TimePoint before = serverwait::now();
    const auto left = std::chrono::duration_cast<serverwait::Millis>(deadline_ - before);
    if (left.count() <= 0) {
        giveUp(serverwait::GaveUp::AtLimit);
        return false;
    }
    const auto wait = serverwait::watcher() ? std::min(left, kSlice) : left;
    pollfd p{fd, short(POLLIN | (write ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, int(wait.count()));
    // Ready, or an error the next libpq call tells. A long answer that
    // keeps coming leaves the windows no less alive than silence does.
    if (ready != 0 && (!serverwait::watcher() || before - lastAsked < kSlice)) return true;
    if (!watcherSaysGoOn()) {
        giveUp(serverwait::GaveUp::ByUser);
        return false;
    }
    return true;
}

bool SocketWait::pause(serverwait::Millis ms) {
    const auto end = serverwait::now() + ms;
    while (serverwait::now() < end) {
        if (gaveUp_ != serverwait::GaveUp::No) return false;
        if (due()) {
            giveUp(serverwait::GaveUp::AtLimit);
            return false;
        }
        const auto left = std::chrono::duration_cast<serverwait::Millis>(end - serverwait::now());
        std::this_thread::sleep_for(std::min(left, kSlice));
        if (!watcherSaysGoOn()) {
            giveUp(serverwait::GaveUp::ByUser);
            return false;
        }
    }
    return true;
}

}  // namespace pg
