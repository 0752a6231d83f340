/*
 * Draws a progress line that starts with a carriage return so it overwrites itself, and only on a
 * terminal. show redraws only when the whole percent or the label changes, and done erases the
 * line and resets the state.
 */
#include "tools/TerminalProgress.h"

#include <unistd.h>

TerminalProgress::TerminalProgress(FILE* stream) : stream_(isatty(fileno(stream)) ? stream : nullptr) {}

void TerminalProgress::show(const QString& what, double done) {
    // Truncates, so 0.999 shows as 99.
    const int percent = int(done * 100);
    if (!stream_ || (percent == shown_ && what == what_)) return;
    shown_ = percent;
    what_ = what;
    const QByteArray line = ("\r" + what + " " + QString::number(percent) + "%").toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stream_);
    std::fflush(stream_);
    open_ = true;
}

std::function<bool(double)> TerminalProgress::bar(const QString& what) {
    return [this, what](double done) {
        show(what, done);
        return true;
    };
}

void TerminalProgress::done() {
    if (stream_ && open_) std::fputs("\r\033[K", stream_);
    open_ = false;
    shown_ = -1;
}
