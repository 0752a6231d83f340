/*
 * Holds the wait state of the whole process in file-local variables. Deadline, Reserve and
 * Connecting each save the value in force when they are built and put it back when they are
 * destroyed, so their scopes have to nest.
 */
#include "db/store/ServerWait.h"

#include <algorithm>
#include <utility>

namespace serverwait {

namespace {
Watcher* current = nullptr;
std::function<TimePoint()> clock;
std::optional<TimePoint> end;
QString server;
Millis kept{0};
}  // namespace

void setWatcher(Watcher* w) { current = w; }
Watcher* watcher() { return current; }

TimePoint now() { return clock ? clock() : std::chrono::steady_clock::now(); }
void setClock(std::function<TimePoint()> c) { clock = std::move(c); }

// A nested end can only shorten the wait: with an outer end at 10 s and a new one at 15 s, the end
// stays at 10 s.
Deadline::Deadline(TimePoint e) : outer_(end) { end = outer_ ? std::min(*outer_, e) : e; }
Deadline::~Deadline() { end = outer_; }
std::optional<TimePoint> deadline() { return end; }

Reserve::Reserve(Millis k) : outer_(kept) { kept = k; }
Reserve::~Reserve() { kept = outer_; }
Millis reserved() { return kept; }

Connecting::Connecting(const QString& s) : outer_(server) { server = s; }
Connecting::~Connecting() { server = outer_; }
const QString& connectingTo() { return server; }

}  // namespace serverwait
