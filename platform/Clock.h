#pragma once
// The local date and time as the windows read them: today's date for a new
// product or sale and the charts, the status bar clock. Tests pin it, so
// nothing they check depends on the day they run.
#include <QDate>
#include <QDateTime>
#include <functional>

namespace platform {

QDateTime now();
QDate today();

// Replaces the clock until it goes out of scope.
class ScopedClock {
public:
    explicit ScopedClock(std::function<QDateTime()> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::function<QDateTime()> previous_;
};

}  // namespace platform
