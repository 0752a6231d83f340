#pragma once
// A stand-in for the network between a till and the server: a Unix socket
// that passes every byte on to the test cluster, and on request breaks a
// connection at its COMMIT, the way a cable pulled at the wrong moment would,
// or goes silent. Also a listener that takes connections and never answers.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace servertest {

inline QByteArray clusterSocket() {
    return QByteArray(std::getenv("PGHOST")) + "/.s.PGSQL." +
           QByteArray(std::getenv("PGPORT") ? std::getenv("PGPORT") : "5432");
}

inline int listenAt(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int connectTo(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The port the proxies' socket files are named with.
inline constexpr int kProxyPort = 55499;

// Listens in `folder` and never answers: the kernel completes every
// connection, nobody reads from it.
class SilentServer {
public:
    explicit SilentServer(const QString& folder)
        : folder_(folder), fd_(listenAt(folder.toUtf8() + "/.s.PGSQL." + QByteArray::number(kProxyPort))) {}
    ~SilentServer() { ::close(fd_); }
    bool listening() const { return fd_ >= 0; }
    QString uri(const QString& database, const QString& extra = {}) const {
        return "postgresql:///" + database + "?host=" + folder_ + "&port=" + QString::number(kProxyPort) + extra;
    }

private:
    QString folder_;
    int fd_;
};

class SocketProxy {
public:
    enum class Cut {
        None,
        BeforeCommit,      // the COMMIT never reaches the server; both ends closed
        AfterCommit,       // the server commits; its answer never reaches the till
        TillSideAtCommit,  // only the till's end closes: the server waits on, in the transaction
        BeforeBegin,       // a BEGIN, and whatever goes with it, never reaches the server; both ends closed
    };

    explicit SocketProxy(const QString& folder)
        : folder_(folder), listen_(listenAt(folder.toUtf8() + "/.s.PGSQL." + QByteArray::number(kProxyPort))) {
        thread_ = std::thread([this] { run(); });
    }
    ~SocketProxy() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        for (const Pair& p : pairs_) closePair(p);
        for (int fd : held_) ::close(fd);
    }

    bool listening() const { return listen_ >= 0; }
    QString uri(const QString& database, const QString& extra = {}) const {
        return "postgresql:///" + database + "?host=" + folder_ + "&port=" + QString::number(kProxyPort) + extra;
    }
    // While silent, connections are taken and never answered, as on a
    // network that lost the server; those made after it passes bytes again.
    void setSilent(bool silent) { silent_ = silent; }
    // Connections taken so far, the silent ones included.
    int accepted() const { return accepted_; }
    // The next COMMIT seen is cut so; connections made after it are refused
    // when `refuseAfter`.
    void cutAtNextCommit(Cut cut, bool refuseAfter = false) {
        refuseAfter_ = refuseAfter;
        cut_ = cut;
    }
    // The next BEGIN seen is cut so (Cut::BeforeBegin).
    void cutAtNextBegin() { cut_ = Cut::BeforeBegin; }
    bool cutDone() const { return cutDone_; }

private:
    struct Pair {
        int till, server;
    };
    static void closePair(const Pair& p) {
        ::close(p.till);
        ::close(p.server);
    }

    void run() {
        std::vector<char> buffer(1 << 16);
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const Pair& p : pairs_) {
                fds.push_back({p.till, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            const size_t polled = pairs_.size();
            if (fds[0].revents & POLLIN) {
                const int till = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (till >= 0) {
                    ++accepted_;
                    if (silent_) held_.push_back(till);
                    else if (cutDone_ && refuseAfter_) ::close(till);
                    else pairs_.push_back({till, connectTo(clusterSocket())});
                }
            }
            std::vector<Pair> kept;
            for (size_t i = 0; i < pairs_.size(); ++i) {
                const Pair p = pairs_[i];
                bool open = true;
                if (i < polled && fds[1 + 2 * i].revents) open = fromTill(p, buffer);
                if (open && i < polled && fds[2 + 2 * i].revents) open = pass(p.server, p.till, buffer);
                if (open) kept.push_back(p);
            }
            pairs_ = std::move(kept);
        }
    }

    static bool pass(int from, int to, std::vector<char>& buffer) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n <= 0) return false;
        return ::send(to, buffer.data(), size_t(n), MSG_NOSIGNAL) == n;
    }

    // False when the pair is done with.
    bool fromTill(const Pair& p, std::vector<char>& buffer) {
        const ssize_t n = ::read(p.till, buffer.data(), buffer.size());
        if (n <= 0) {
            closePair(p);
            return false;
        }
        const Cut cut = cut_;
        const char* word = cut == Cut::BeforeBegin ? "BEGIN" : "COMMIT";
        if (cut == Cut::None || !QByteArray::fromRawData(buffer.data(), n).contains(word)) {
            if (::send(p.server, buffer.data(), size_t(n), MSG_NOSIGNAL) == n) return true;
            closePair(p);
            return false;
        }
        cut_ = Cut::None;
        cutDone_ = true;
        switch (cut) {
            case Cut::BeforeCommit:
            case Cut::BeforeBegin:
                closePair(p);
                break;
            case Cut::TillSideAtCommit:
                ::close(p.till);
                held_.push_back(p.server);
                break;
            case Cut::AfterCommit: {
                // Once the server answers, it has committed; the answer is dropped.
                (void)!::send(p.server, buffer.data(), size_t(n), MSG_NOSIGNAL);
                pollfd answer{p.server, POLLIN, 0};
                ::poll(&answer, 1, 10000);
                closePair(p);
                break;
            }
            case Cut::None:
                break;
        }
        return false;
    }

    QString folder_;
    int listen_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<Cut> cut_{Cut::None};
    std::atomic<bool> refuseAfter_{false}, cutDone_{false}, silent_{false};
    std::atomic<int> accepted_{0};
    std::vector<Pair> pairs_;
    std::vector<int> held_;
};

}  // namespace servertest
