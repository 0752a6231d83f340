#pragma once
// A wait on the database server, as the user lives through it: the windows
// keep painting and the clock keeps ticking, and after a moment a small box
// offers to give up. The store drives the wait; the windows install what is
// shown meanwhile. Without a watcher (the store tool, engine tests) a wait
// just waits, up to its limit.
#include <chrono>

namespace serverwait {

using Millis = std::chrono::milliseconds;

// How long one wait for the server may last before it is given up.
inline constexpr int kDefaultLimitSeconds = 30;

class Watcher {
public:
    virtual ~Watcher() = default;
    // Called every few tens of milliseconds while a wait goes on, `waited`
    // since it began. False: the user gave up waiting.
    virtual bool goOn(Millis waited) = 0;
    // The wait is over, however it ended.
    virtual void ended() = 0;
};

// Installs `watcher` (not owned); nullptr removes it.
void setWatcher(Watcher* watcher);
Watcher* watcher();

// How a wait ended when it did not get its answer.
enum class GaveUp { No, ByUser, AtLimit };

}  // namespace serverwait
