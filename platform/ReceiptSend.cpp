#include "platform/ReceiptSend.h"

#include "core/FileErrors.h"
#include "platform/ReceiptQueue.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 50;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The wait so far, and whether it may go on.
class Wait {
public:
    Wait(ReceiptMillis limit, const std::function<bool(ReceiptMillis)>& goOn) : limit_(limit), goOn_(goOn) {}

    ReceiptMillis waited() const
    {
        return std::chrono::duration_cast<ReceiptMillis>(Clock::now() - start_);
    }
    // Polls fd for `events` in slices; empty when ready, else why not.
    QString until(int fd, short events)
    {
        for (;;) {
            const ReceiptMillis w = waited();
            if (w >= limit_)
                return QStringLiteral("打印机 %1 秒内没有回应").arg(limit_.count() / 1000);
            if (goOn_ && !goOn_(w))
                return QStringLiteral("已取消");
            pollfd p{fd, events, 0};
            const int slice = int(std::min<long long>(kSliceMs, (limit_ - w).count()));
            const int n = ::poll(&p, 1, slice);
            if (n < 0 && errno != EINTR)
                return fileErrorText(errno);
            // Ready, or failed: the next connect check or send says which.
            if (n > 0)
                return QString();
        }
    }

private:
    Clock::time_point start_ = Clock::now();
    ReceiptMillis limit_;
    const std::function<bool(ReceiptMillis)>& goOn_;
};

// Why a connection failed, in the words a shop understands.
QString connectText(int error)
{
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

QString writeAll(int fd, const QByteArray& bytes, Wait& wait)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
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
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == EPIPE || errno == ECONNRESET ? QStringLiteral("打印机断开了连接") : fileErrorText(errno);
        const QString why = wait.until(fd, POLLOUT);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

ReceiptSent toDevice(const receipt::Settings& s, const QByteArray& bytes, Wait& wait)
{
    const QByteArray path = s.device.toLocal8Bit();
    Fd fd(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        QString why;
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            why = QStringLiteral("打印机 %1 没有接上或没有开机").arg(s.device);
        else if (error == EACCES || error == EPERM)
            why = QStringLiteral("没有权限写 %1（把这个用户加入 lp 组后重新登录）").arg(s.device);
        else
            why = QStringLiteral("打印机 %1 打不开：%2").arg(s.device, fileErrorText(error));
        return {false, why};
    }
    const QString why = writeAll(fd.get(), bytes, wait);
    if (!why.isEmpty())
        return {false, QStringLiteral("打印机 %1：%2").arg(s.device, why)};
    return {true, QString()};
}

ReceiptSent toNetwork(const receipt::Settings& s, const QByteArray& bytes, Wait& wait)
{
    const QString where = s.host + u':' + QString::number(s.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = s.host.toUtf8();
    const QByteArray port = QByteArray::number(s.port);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
        return {false, QStringLiteral("找不到打印机 %1").arg(where)};
    QString why;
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
        why = wait.until(fd.get(), POLLOUT);
        if (why.isEmpty()) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
            if (error != 0) {
                why = connectText(error);
                continue;
            }
            why = writeAll(fd.get(), bytes, wait);
            if (why.isEmpty())
                ::shutdown(fd.get(), SHUT_WR);
        }
        break;
    }
    ::freeaddrinfo(found);
    if (!why.isEmpty())
        return {false, QStringLiteral("打印机 %1：%2").arg(where, why)};
    return {true, QString()};
}

}  // namespace

ReceiptSent sendReceiptBytes(const receipt::Settings& settings, const QByteArray& bytes, ReceiptMillis limit,
                             const std::function<bool(ReceiptMillis)>& goOn)
{
    // A device whose reader went away (a FIFO, a printer unplugged) answers
    // a write with SIGPIPE, which would end the program: an error will do.
    static const bool pipeIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)pipeIgnored;
    Wait wait(limit, goOn);
    switch (settings.kind) {
    case receipt::PrinterKind::Device:
        return toDevice(settings, bytes, wait);
    case receipt::PrinterKind::Network:
        return toNetwork(settings, bytes, wait);
    case receipt::PrinterKind::Queue: {
        const QString why = sendToPrintQueue(settings.queue, bytes);
        return {why.isEmpty(), why};
    }
    default:
        return {false, QStringLiteral("这种打印机不收 ESC/POS 字节")};
    }
}

}  // namespace platform
