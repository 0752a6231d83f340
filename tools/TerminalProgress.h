#pragma once
// A line of progress on a terminal ("写入 42%"), rewritten in place, and
// nothing when the stream is no terminal, so that a script's output stays clean.
#include <QString>

#include <cstdio>
#include <functional>

class TerminalProgress {
public:
    explicit TerminalProgress(FILE* stream);
    ~TerminalProgress() { done(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Shows `what` and the share done, 0 to 1; always goes on.
    void show(const QString& what, double done);
    // The same as a callback for the long commands.
    std::function<bool(double)> bar(const QString& what);
    // Clears the line.
    void done();

private:
    FILE* stream_;
    QString what_;
    int shown_ = -1;
    bool open_ = false;
};
