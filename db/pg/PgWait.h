#pragma once
// Every wait on the server's socket: never without end, and never a frozen
// window. The wait is cut into short slices; between them the watcher (the
// windows) may repaint and let the user give up. A wait given up, by the
// user or at the limit, asks the server to cancel the statement; a server
// that does not even answer that within a few seconds is dropped. No wait
// goes on past the end a serverwait::Deadline sets.
#include "db/store/ServerWait.h"

#include <chrono>

namespace pg {

class SocketWait {
public:
    // `limit`: how long the wait may last before it is given up (less when
    // a deadline comes sooner); with `userMayGiveUp`, the watcher may give
    // it up sooner.
    explicit SocketWait(serverwait::Millis limit, bool userMayGiveUp = true);
    ~SocketWait();
    SocketWait(const SocketWait&) = delete;
    SocketWait& operator=(const SocketWait&) = delete;

    // Waits until `fd` is readable (or, with `write`, writable), for at most
    // one slice. False when the wait has been given up and the caller
    // must stop: gaveUp() tells how.
    bool slice(int fd, bool write);
    serverwait::GaveUp gaveUp() const { return gaveUp_; }
    // Whether the time is over: the caller should give up now.
    bool due() const { return serverwait::now() >= deadline_; }
    // Marks the wait given up (the limit, or the user) from here on; a
    // second call keeps the first reason.
    void giveUp(serverwait::GaveUp why);
    // A pause of `ms` with the windows still alive; false when given up.
    bool pause(serverwait::Millis ms);

private:
    bool watcherSaysGoOn();

    serverwait::TimePoint start_;
    serverwait::TimePoint deadline_;
    serverwait::GaveUp gaveUp_ = serverwait::GaveUp::No;
    bool watched_ = false;
    bool userMayGiveUp_;
};

}  // namespace pg
