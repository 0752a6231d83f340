#pragma once
// A property a harness checks: when it fails, the input is a finding, and
// libFuzzer keeps it as a crash.
#include <QString>

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* what, const QString& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}
