#include "tools/PasswordPrompt.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxLength = 1024;

// The terminal's settings while the echo is off, for a signal to put back:
// a user who gives up with Ctrl+C must not be left typing blind.
int gTerminal = -1;
termios gSaved{};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreAndDie(int signal) {
    ::tcsetattr(gTerminal, TCSANOW, &gSaved);
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// One line from `fd`, without its end; nullopt at once at the end of input.
std::optional<QByteArray> readLine(int fd) {
    QByteArray line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.isEmpty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        if (line.size() < kMaxLength) line += c;
    }
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

std::optional<QByteArray> askForPassword(const QString& prompt) {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    // The terminal itself, as psql uses it: the prompt shows even when the
    // tool's output goes to a file.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int in = tty >= 0 ? tty : STDIN_FILENO;
    const int out = tty >= 0 ? tty : STDERR_FILENO;

    termios saved{};
    const bool echoOff = ::tcgetattr(in, &saved) == 0;
    using Handler = void (*)(int);
    Handler previous[std::size(kSignals)] = {};
    if (echoOff) {
        gTerminal = in;
        gSaved = saved;
        for (size_t i = 0; i < std::size(kSignals); ++i) previous[i] = std::signal(kSignals[i], restoreAndDie);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(in, TCSAFLUSH, &quiet);
    }
    // Echo goes off before the prompt shows: nothing typed after it is seen.
    writeAll(out, prompt.toUtf8());
    std::optional<QByteArray> line = readLine(in);
    if (echoOff) {
        ::tcsetattr(in, TCSAFLUSH, &saved);
        for (size_t i = 0; i < std::size(kSignals); ++i) std::signal(kSignals[i], previous[i]);
        if (!line) writeAll(out, "\n");
    }
    if (tty >= 0) ::close(tty);
    if (line && line->isEmpty()) return std::nullopt;
    return line;
}
