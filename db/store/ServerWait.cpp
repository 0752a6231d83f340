#include "db/store/ServerWait.h"

namespace serverwait {

namespace {
Watcher* current = nullptr;
}  // namespace

void setWatcher(Watcher* w) { current = w; }
Watcher* watcher() { return current; }

}  // namespace serverwait
