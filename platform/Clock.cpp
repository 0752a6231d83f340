/*
 * now() and today() call one shared function held in a static. ScopedClock swaps in a replacement
 * and restores the previous one when destroyed, so scopes nest.
 */
#include "platform/Clock.h"

namespace platform {

namespace {

std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> current = [] { return QDateTime::currentDateTime(); };
    return current;
}

}  // namespace

QDateTime now() { return clock()(); }
QDate today() { return now().date(); }

ScopedClock::ScopedClock(std::function<QDateTime()> replacement) : previous_(std::move(clock())) {
    clock() = std::move(replacement);
}

ScopedClock::~ScopedClock() { clock() = std::move(previous_); }

}  // namespace platform
