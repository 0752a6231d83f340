#pragma once
// What a check of the books found: whether they are a store of this
// program, in words that name the file or the server.
#include <QString>

#include <functional>

struct StoreCheckResult {
    bool ok;
    QString message;       // names the file and, when not ok, the first fault found
    bool stopped = false;  // not ok because the check was told to stop
};

// How far a long check is, 0 to 1; false tells it to stop.
using CheckProgress = std::function<bool(double)>;
