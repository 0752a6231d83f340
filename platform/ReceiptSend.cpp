/*
 * Sends ESC/POS bytes along one of three roads, all using non-blocking descriptors that are polled
 * in slices of one shared ReceiptWait. Between slices, the limit and the caller's goOn are
 * checked. A device file is opened and written. A network printer's host is resolved, at once when
 * numeric and otherwise on a detached thread; its addresses are tried in turn with a non-blocking
 * connect, then the bytes are written and the writing side is shut. A queue is handed to
 * sendToPrintQueue. Each failure becomes a reason prefixed with the device or the host:port.
 */
#include "platform/ReceiptSend.h"

#include "core/FileErrors.h"
#include "platform/ReceiptQueue.h"
#include "platform/ReceiptSendWait.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Owns one descriptor (-1 for none) and closes it on scope exit, so each early return closes what
// was opened.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The limit is shown in whole seconds: 5000 ms gives 5.
QString stopText(const ReceiptWait& wait, ReceiptWait::Stop stop) {
    return stop == ReceiptWait::Stop::GivenUp
               ? QStringLiteral("已取消")
               : QStringLiteral("打印机 %1 秒内没有回应").arg(wait.limit().count() / 1000);
}

// Polls fd for `events` in slices; empty when ready, else why not.
QString until(ReceiptWait& wait, int fd, short events) {
    // The stop is checked before every poll, so even a poll that keeps timing out ends at the
    // limit or when goOn says no.
    for (;;) {
        const ReceiptWait::Stop stop = wait.check();
        if (stop != ReceiptWait::Stop::No) return stopText(wait, stop);
        pollfd p{fd, events, 0};
        // A slice never exceeds the time left, so no poll runs past the limit.
        const int n = ::poll(&p, 1, wait.sliceMs());
        // EINTR just loops to the next check.
        if (n < 0 && errno != EINTR) return fileErrorText(errno);
        // Ready, or failed: the next connect check or send says which.
        if (n > 0) return QString();
    }
}

// Why a connection failed, in the words a shop understands.
QString connectText(int error) {
    switch (error) {
        case ECONNREFUSED:
            return QStringLiteral("连不上，那个端口没有打印机在听");
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
            return QStringLiteral("网络不通，请检查打印机的网线和地址");
        case ETIMEDOUT:
            return QStringLiteral("连接超时");
        default:
            return QStringLiteral("连不上（%1）").arg(fileErrorText(error));
    }
}

QString writeAll(int fd, const QByteArray& bytes, ReceiptWait& wait) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE; a device file is not a socket,
        // so its ENOTSOCK falls through to write.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t m = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (m >= 0) {
                done += m;
                continue;
            }
        } else if (n >= 0) {
            done += n;
            continue;
        }
        // errno here belongs to whichever call failed last: send, or write for a device.
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == EPIPE || errno == ECONNRESET ? QStringLiteral("打印机断开了连接") : fileErrorText(errno);
        // EAGAIN means the buffer is full; wait until it can take more, or until the wait stops.
        const QString why = until(wait, fd, POLLOUT);
        if (!why.isEmpty()) return why;
    }
    return QString();
}

ReceiptSent toDevice(const receipt::Settings& s, const QByteArray& bytes, ReceiptWait& wait) {
    const QByteArray path = s.device.toLocal8Bit();
    // O_NONBLOCK keeps a missing or busy printer from hanging the open or the writes; O_NOCTTY
    // keeps a serial port from becoming the process's controlling terminal.
    Fd fd(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        QString why;
        // Absent-device and permission errors get their own advice; any other error is given as
        // the system text.
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            why = QStringLiteral("打印机 %1 没有接上或没有开机").arg(s.device);
        else if (error == EACCES || error == EPERM)
            why = QStringLiteral("没有权限写 %1（把这个用户加入 lp 组后重新登录）").arg(s.device);
        else why = QStringLiteral("打印机 %1 打不开：%2").arg(s.device, fileErrorText(error));
        return {false, why};
    }
    const QString why = writeAll(fd.get(), bytes, wait);
    if (!why.isEmpty()) {
        // A serial port's close waits for its output to drain, long past the
        // limit when the printer is off; what is left will not be printed.
        if (::isatty(fd.get())) ::tcflush(fd.get(), TCOFLUSH);
        return {false, QStringLiteral("打印机 %1：%2").arg(s.device, why)};
    }
    return {true, QString()};
}

// nullptr means getaddrinfo (see lookUp). The atomic lets a test swap it while a lookup thread may
// be reading it.
std::atomic<ReceiptNameLookup> nameLookup{nullptr};

// A name lookup on a thread of its own: getaddrinfo takes no limit and cannot
// be cancelled, and a slow resolver must not hold the till. The thread and the
// send share this; whichever lets go last frees what was found.
struct Lookup {
    // Guards finished, result and found, which the lookup thread writes and the send reads.
    std::mutex mutex;
    bool finished = false;
    int result = EAI_FAIL;
    addrinfo* found = nullptr;
    // The thread writes to it once when done, which wakes the send's poll before the slice ends.
    Fd done{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    // Frees a result nobody took, as when the send stopped waiting before the thread finished.
    ~Lookup() {
        if (found) ::freeaddrinfo(found);
    }
};

enum class Found { Yes, No, TooLate, GivenUp };

// An address written as numbers is used at once; a name is looked up within
// the wait. On Yes, *found is the caller's to free.
Found lookUp(const QByteArray& host, const QByteArray& port, ReceiptWait& wait, addrinfo** found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    // A numeric host needs no resolver and no thread.
    if (::getaddrinfo(host.constData(), port.constData(), &hints, found) == 0 && *found) return Found::Yes;
    *found = nullptr;
    hints.ai_flags = AI_NUMERICSERV;

    // Shared with the thread, so the struct outlives a send that returns TooLate or GivenUp.
    auto lookup = std::make_shared<Lookup>();
    if (lookup->done.get() < 0) return Found::No;
    ReceiptNameLookup byName = nameLookup.load();
    if (!byName) byName = &::getaddrinfo;
    try {
        // host, port and hints are copied into the thread, because the caller's copies may be gone
        // before it runs.
        std::thread([lookup, host, port, hints, byName] {
            addrinfo* got = nullptr;
            const int result = byName(host.constData(), port.constData(), &hints, &got);
            {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->result = result;
                lookup->found = got;
                lookup->finished = true;
            }
            const std::uint64_t one = 1;
            (void)!::write(lookup->done.get(), &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return Found::No;
    }
    // A finished result is looked at before the stop, so an answer that arrives just at the limit
    // is still used.
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(lookup->mutex);
            if (lookup->finished) {
                if (lookup->result != 0 || !lookup->found) return Found::No;
                *found = std::exchange(lookup->found, nullptr);
                return Found::Yes;
            }
        }
        const ReceiptWait::Stop stop = wait.check();
        // The limit gives TooLate; goOn returning false gives GivenUp.
        if (stop != ReceiptWait::Stop::No) return stop == ReceiptWait::Stop::Limit ? Found::TooLate : Found::GivenUp;
        pollfd p{lookup->done.get(), POLLIN, 0};
        ::poll(&p, 1, wait.sliceMs());
    }
}

ReceiptSent toNetwork(const receipt::Settings& s, const QByteArray& bytes, ReceiptWait& wait) {
    const QString where = s.host + u':' + QString::number(s.port);
    addrinfo* found = nullptr;
    switch (lookUp(s.host.toUtf8(), QByteArray::number(s.port), wait, &found)) {
        case Found::Yes:
            break;
        case Found::No:
            return {false, QStringLiteral("找不到打印机 %1").arg(where)};
        case Found::TooLate:
            return {false, QStringLiteral("找不到打印机 %1：查找地址超时").arg(where)};
        case Found::GivenUp:
            return {false, QStringLiteral("打印机 %1：已取消").arg(where)};
    }
    QString why;
    // Only socket or connect failures move on to the next address, keeping the latest reason.
    for (addrinfo* a = found; a; a = a->ai_next) {
        Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (fd.get() < 0) {
            why = fileErrorText(errno);
            continue;
        }
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) < 0 && errno != EINPROGRESS) {
            why = connectText(errno);
            continue;
        }
        // A connect in progress makes the socket writable when it ends, either way; SO_ERROR says
        // which.
        why = until(wait, fd.get(), POLLOUT);
        if (why.isEmpty()) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) {
                why = connectText(error);
                continue;
            }
            why = writeAll(fd.get(), bytes, wait);
            // Shutting the writing side tells the printer the data has ended before the close.
            if (why.isEmpty()) ::shutdown(fd.get(), SHUT_WR);
        }
        // After the first address that connected, or a stopped wait, no other address is tried, so
        // the bytes are never sent twice.
        break;
    }
    ::freeaddrinfo(found);
    if (!why.isEmpty()) return {false, QStringLiteral("打印机 %1：%2").arg(where, why)};
    return {true, QString()};
}

}  // namespace

// Returns the previous lookup so a test can put it back.
ReceiptNameLookup setReceiptNameLookup(ReceiptNameLookup lookup) { return nameLookup.exchange(lookup); }

ReceiptSent sendReceiptBytes(const receipt::Settings& settings, const QByteArray& bytes, ReceiptMillis limit,
                             const std::function<bool(ReceiptMillis)>& goOn) {
    // A device whose reader went away (a FIFO, a printer unplugged) answers
    // a write with SIGPIPE, which would end the program: an error will do.
    static const bool pipeIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)pipeIgnored;
    // The limit is counted from here.
    ReceiptWait wait(limit, goOn);
    switch (settings.kind) {
        case receipt::PrinterKind::Device:
            return toDevice(settings, bytes, wait);
        case receipt::PrinterKind::Network:
            return toNetwork(settings, bytes, wait);
        case receipt::PrinterKind::Queue: {
            const QString why = sendToPrintQueue(settings.queue, bytes, wait);
            return {why.isEmpty(), why};
        }
        // None, System, Pdf and Screen take no bytes.
        default:
            return {false, QStringLiteral("这种打印机不收 ESC/POS 字节")};
    }
}

}  // namespace platform
