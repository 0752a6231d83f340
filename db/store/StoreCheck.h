#pragma once
// What a check of the books found: whether they are a store of this
// program, in words that name the file or the server.
#include <QString>

struct StoreCheckResult {
    bool ok;
    QString message;  // names the file and, when not ok, the first fault found
};
