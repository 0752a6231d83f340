/*
 * Relays bytes between a client and a PostgreSQL server through a Unix socket, adding latency
 * along the way. The DelayProxy constructor asks libpq where the real server is, listens in a
 * temporary folder and starts an acceptor thread. For each client it accepts, the acceptor opens a
 * new server connection and wraps the pair in a Link of two Pumps, one per direction. A Pump's
 * reader thread stamps each chunk with a due time, and its writer thread sleeps until that time
 * before sending. Bytes therefore keep their order, while later chunks travel in parallel.
 * through() rewrites a connection URI so it points at the proxy's folder and port.
 */
#include "bench/jxc-bench/DelayProxy.h"

#include "db/pg/PgConnection.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <list>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The port the proxy's socket file is named with; it only names the file.
constexpr int kPort = 55400;

int unixSocket(const QByteArray& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path must fit in sun_path with room for its terminating NUL; a longer path fails instead
    // of being cut short.
    if (fd < 0 || size_t(path.size()) >= sizeof a.sun_path) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
    const auto* address = reinterpret_cast<sockaddr*>(&a);
    const bool ok =
        listening ? ::bind(fd, address, sizeof a) == 0 && ::listen(fd, 64) == 0 : ::connect(fd, address, sizeof a) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int tcpSocket(const QByteArray& host, const QByteArray& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The hints leave the address family unspecified, so both IPv4 and IPv6 results come back.
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) return -1;
    int fd = -1;
    // Tries each resolved address in turn and stops at the first one that connects; returns -1
    // when none does.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// One direction of one connection: what is read from `from` is written to
// `to` once it has been on its way for the delay.
class Pump {
public:
    // The threads start only after every member is initialized, because they use from_, to_,
    // delay_ and the queue at once.
    Pump(int from, int to, std::chrono::microseconds delay) : from_(from), to_(to), delay_(delay) {
        reader_ = std::thread([this] { read(); });
        writer_ = std::thread([this] { write(); });
    }
    // Returns only when both directions have ended: the reader after end of file or an error on
    // `from`, the writer after it has handled the empty chunk that follows.
    ~Pump() {
        reader_.join();
        writer_.join();
    }
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

private:
    struct Chunk {
        Clock::time_point due;
        QByteArray data;  // empty: the sender closed
    };

    // Each read, however short, becomes one chunk due at read time plus the delay; end of file or
    // an error pushes the empty chunk and stops reading.
    void read() {
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(from_, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR) continue;
            push({Clock::now() + delay_, n > 0 ? buffer.left(n) : QByteArray()});
            if (n <= 0) return;
        }
    }

    void write() {
        for (;;) {
            Chunk c;
            {
                std::unique_lock lock(m_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                c = std::move(queue_.front());
                queue_.pop_front();
            }
            // Due times grow in queue order, so sleeping until each one keeps chunks in order
            // while letting them overlap: with a 10 ms delay, chunks read at 0 and 3 ms leave at
            // 10 and 13 ms, not at 10 and 20.
            std::this_thread::sleep_until(c.due);
            // The empty chunk passes the close on as a half-close, so the far side can still send
            // its answer back through the other Pump.
            if (c.data.isEmpty()) {
                ::shutdown(to_, SHUT_WR);
                return;
            }
            for (qsizetype done = 0; done < c.data.size();) {
                const ssize_t n = ::write(to_, c.data.constData() + done, size_t(c.data.size() - done));
                if (n < 0 && errno == EINTR) continue;
                // Shutting down the read side ends the reader's reads, so the empty chunk gets
                // queued and this writer returns when it reaches it.
                if (n <= 0) {
                    // The other end is gone: so is this direction.
                    ::shutdown(from_, SHUT_RD);
                    break;
                }
                done += n;
            }
        }
    }

    void push(Chunk c) {
        {
            const std::lock_guard lock(m_);
            queue_.push_back(std::move(c));
        }
        ready_.notify_one();
    }

    int from_, to_;
    std::chrono::microseconds delay_;
    std::mutex m_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
    std::thread reader_, writer_;
};

// Closed once both pumps are done with them.
struct Sockets {
    int client, server;
    ~Sockets() {
        ::close(client);
        ::close(server);
    }
};

// One connection through the proxy.
struct Link {
    Link(int client, int server, std::chrono::microseconds oneWay)
        : sockets{client, server}, up(client, server, oneWay), down(server, client, oneWay) {}
    // Both directions end; the pumps, destroyed before the sockets, wait for it.
    ~Link() {
        ::shutdown(sockets.client, SHUT_RDWR);
        ::shutdown(sockets.server, SHUT_RDWR);
    }
    // Declared first, so its destructor, which closes both descriptors, runs only after both pumps
    // have joined their threads.
    Sockets sockets;
    Pump up, down;
};

}  // namespace

struct DelayProxy::Impl {
    QTemporaryDir folder;
    QByteArray targetHost, targetPort;
    std::chrono::microseconds oneWay{0};
    int listen = -1;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    // Only the acceptor thread touches this list until the destructor has joined that thread;
    // links stay here until the proxy is destroyed.
    std::list<std::unique_ptr<Link>> links;

    // This follows libpq's convention: a host starting with a slash is a directory holding the
    // socket file .s.PGSQL.<port>, and any other host is resolved as a TCP host and port.
    int connectToServer() const {
        return targetHost.startsWith('/') ? unixSocket(targetHost + "/.s.PGSQL." + targetPort, false)
                                          : tcpSocket(targetHost, targetPort);
    }

    void accept() {
        while (!stop) {
            pollfd p{listen, POLLIN, 0};
            // The 50 ms timeout bounds how long a set stop flag goes unnoticed, and so how long
            // the destructor's join waits.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = connectToServer();
            // A client whose server cannot be reached is dropped at once, so libpq on the client's
            // side sees the connection close.
            if (server < 0) {
                ::close(client);
                continue;
            }
            links.push_back(std::make_unique<Link>(client, server, oneWay));
        }
    }
};

// The connection opened here throws if the server cannot be reached, and it is closed at the end
// of the block; only the host and port libpq settled on are kept.
DelayProxy::DelayProxy(const QString& uri, std::chrono::microseconds roundTrip) : d_(std::make_unique<Impl>()) {
    {
        // Where libpq itself finds the server.
        pg::Connection c(uri);
        d_->targetHost = PQhost(c.get());
        d_->targetPort = PQport(c.get());
    }
    // Each direction holds half the round trip: a 20 ms round trip delays a query by 10 ms and its
    // reply by another 10 ms.
    d_->oneWay = roundTrip / 2;
    if (!d_->folder.isValid()) throw std::runtime_error("cannot make a folder for the delaying proxy");
    // The socket file is named the way libpq looks for it, so host set to the folder and port set
    // to kPort reach the proxy.
    d_->listen = unixSocket(QFile::encodeName(d_->folder.path()) + "/.s.PGSQL." + QByteArray::number(kPort), true);
    if (d_->listen < 0)
        throw std::runtime_error("cannot listen for the delaying proxy in " + d_->folder.path().toStdString());
    // The thread gets the raw Impl pointer; it stays valid because the destructor joins the thread
    // before d_ is released.
    d_->acceptor = std::thread([d = d_.get()] { d->accept(); });
}

DelayProxy::~DelayProxy() {
    d_->stop = true;
    d_->acceptor.join();
    ::close(d_->listen);
    // Runs after the join, so no Link can be added during the clear; each Link shuts its sockets
    // down and waits for its four threads.
    d_->links.clear();
}

QString DelayProxy::through(const QString& uri) const {
    char* error = nullptr;
    // PQconninfoParse fills in every keyword libpq knows, with val null for those the URI leaves
    // unset; those entries are skipped.
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (!options) {
        const std::string why = error ? error : "out of memory";
        PQfreemem(error);
        throw std::runtime_error("cannot read the server's address: " + why);
    }
    QStringList settings;
    const auto add = [&settings](const QByteArray& key, const QByteArray& value) {
        settings << QString::fromLatin1(key + '=' + QUrl::toPercentEncoding(QString::fromUtf8(value)));
    };
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QByteArray key = o->keyword;
        // The server address is dropped, so the proxy's folder and port added below are the only
        // ones.
        if (!o->val || key == "host" || key == "hostaddr" || key == "port") continue;
        add(key, o->val);
    }
    PQconninfoFree(options);
    add("host", QFile::encodeName(d_->folder.path()));
    add("port", QByteArray::number(kPort));
    // The result has an empty authority and everything in the query, with values percent-encoded
    // so the folder's slashes survive, e.g. user=u&dbname=shop&host=<encoded folder>&port=55400.
    return QStringLiteral("postgresql:///?") + settings.join('&');
}

}  // namespace bench
