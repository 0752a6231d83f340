/*
 * Process-wide state behind the lock-wait rule. keepWaiting is called before each retry, measures
 * time from the call with count 0 and sleeps in growing steps until the timeout. Scope objects
 * bracket a command: once a wait runs out inside one, later waits in it are refused at once. The
 * wait hook is turned on by a wait's first call and off by waitEnded.
 */
#include "db/store/LockWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lockwait {

namespace {

using Clock = std::chrono::steady_clock;

int timeout = kDefaultTimeoutMs;
int depth = 0;
// Meaningful only while depth is above 0.
bool budgetSpent = false;
int runOut = 0;
bool waiting = false;
Clock::time_point waitStart;
// Moves on every Scope start and end.
unsigned long long stretch = 0;

std::function<void(bool)>& hook() {
    static std::function<void(bool)> h;
    return h;
}

}  // namespace

bool keepWaiting(int count) {
    const auto now = Clock::now();
    if (count == 0) {
        // A refused wait never turns the hook on.
        if (depth > 0 && budgetSpent) return false;
        waitStart = now;
        if (!waiting) {
            waiting = true;
            runWaitHook(true);
        }
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitStart).count();
    if (waited >= timeout) {
        ++runOut;
        if (depth > 0) budgetSpent = true;
        return false;
    }
    // Short steps at first, so a lock held a moment costs a moment.
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    // Count 3 sleeps 5 ms; the first eleven tries sleep 228 ms in all, and each later one 100 ms.
    const int step = count < int(std::size(steps)) ? steps[count] : 100;
    // Never sleeps past the timeout: with 4950 ms waited and a 5000 ms timeout, a 100 ms step
    // sleeps 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(step, timeout - waited)));
    return true;
}

int timeoutMs() { return timeout; }
void setTimeoutMs(int ms) { timeout = ms; }

// The outer scope's state is kept and then cleared, so an inner command gets the whole timeout.
Scope::Scope() : saved_(budgetSpent) {
    budgetSpent = false;
    ++depth;
    ++stretch;
}

Scope::~Scope() {
    --depth;
    budgetSpent = saved_;
    ++stretch;
}

void ranOut() {
    ++runOut;
    if (depth > 0) budgetSpent = true;
}

bool spent() { return depth > 0 && budgetSpent; }
unsigned long long commandStretch() { return depth > 0 ? stretch : 0; }
int timeoutsRunOut() { return runOut; }

void setWaitHook(std::function<void(bool)> h) { hook() = std::move(h); }

void runWaitHook(bool on) {
    if (hook()) hook()(on);
}

void waitEnded() {
    if (!waiting) return;
    waiting = false;
    runWaitHook(false);
}

}  // namespace lockwait
