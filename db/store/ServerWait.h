#pragma once
// A wait on the database server, as the user lives through it: the windows
// keep painting and the clock keeps ticking, and after a moment a small box
// offers to give up. The store drives the wait; the windows install what is
// shown meanwhile. Without a watcher (the store tool, engine tests) a wait
// just waits, up to its limit.
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace serverwait {

using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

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

// The clock every wait for the server is measured by: the steady clock,
// unless a test put in one of its own (an empty function puts it back).
TimePoint now();
void setClock(std::function<TimePoint()> clock);

// Within its scope no wait for the server goes on past `end` (nor past the
// end of an enclosing scope): what follows a wait given up, the cancel and
// the question what became of a COMMIT, keeps to the step's limit.
class Deadline {
public:
    explicit Deadline(TimePoint end);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::optional<TimePoint> outer_;
};
// The end the scopes set now, if any.
std::optional<TimePoint> deadline();

// Within its scope every wait for an answer ends `kept` before its limit
// (and its deadline): that time is kept for what must follow a wait given
// up, such as asking what became of a COMMIT.
class Reserve {
public:
    explicit Reserve(Millis kept);
    ~Reserve();
    Reserve(const Reserve&) = delete;
    Reserve& operator=(const Reserve&) = delete;

private:
    Millis outer_;
};
Millis reserved();

// Within its scope a wait is one of making a connection to `server` (as it
// may be shown, without a password): the box says so.
class Connecting {
public:
    explicit Connecting(const QString& server);
    ~Connecting();
    Connecting(const Connecting&) = delete;
    Connecting& operator=(const Connecting&) = delete;

private:
    QString outer_;
};
// The server being connected to now; empty while no connection is made.
const QString& connectingTo();

}  // namespace serverwait
