#pragma once
// The network between a till and the test cluster as the till pays for it:
// a Unix socket that passes every byte on, and counts the exchanges, the
// times the till sent something and then had to wait for the server's
// answer. A burst the till sends in several pieces is one exchange, and so
// are many statements sent in one pipeline; a notice the server sends on
// its own is none. Counted from the protocol's messages (each Sync or
// simple query is owed one ReadyForQuery), never from a clock.
//
// It can also delay every piece by a fixed time in each direction, as a
// distant server would, and hold the answer of each exchange until the test
// has looked at the windows while the till waits for it (holdAnswers).
//
// Over a Unix socket libpq asks for no encryption: the first message of a
// connection is its startup message.
#include "tests/server/SocketProxy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace servertest {

class ExchangeProxy {
public:
    using Millis = std::chrono::milliseconds;
    // Each piece of the till's bytes reaches the server `toServer` after it
    // was sent, each piece of the server's the till `toTill` after.
    struct Delay {
        Millis toServer{0};
        Millis toTill{0};
    };
    // The port its socket file is named with.
    static constexpr int kPort = 55498;
    // A held answer goes on by itself after this long: a test that never
    // lets it go fails on what it did not see, not at the till's wait limit.
    static constexpr Millis kHeldAtMost{10000};

    explicit ExchangeProxy(const QString& folder) : ExchangeProxy(folder, Delay{}) {}
    ExchangeProxy(const QString& folder, Delay delay)
        : folder_(folder),
          delay_(delay),
          listen_(listenAt(folder.toUtf8() + "/.s.PGSQL." + QByteArray::number(kPort))) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~ExchangeProxy() {
        stop_ = true;
        wake();
        thread_.join();
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        for (auto& p : pairs_) p->closeBoth();
    }
    ExchangeProxy(const ExchangeProxy&) = delete;
    ExchangeProxy& operator=(const ExchangeProxy&) = delete;

    bool listening() const { return listen_ >= 0 && wake_[0] >= 0; }
    QString uri(const QString& database, const QString& extra = {}) const {
        return "postgresql:///" + database + "?host=" + folder_ + "&port=" + QString::number(kPort) + extra;
    }

    // The exchanges of every connection through it so far.
    quint64 exchanges() const { return exchanges_; }
    // The statements the till sent in each exchange since the last
    // clearTrace, one line each: what a failure message should show.
    QStringList trace() const {
        const std::lock_guard lock(traceMutex_);
        return trace_;
    }
    void clearTrace() {
        const std::lock_guard lock(traceMutex_);
        trace_.clear();
    }

    // While on, the answer to each exchange waits at the proxy, the till
    // waiting for it, until releaseAnswer() (or kHeldAtMost) lets it go on.
    void holdAnswers(bool on) {
        hold_ = on;
        if (!on) letGoUpTo(holds_);
    }
    // Whether an answer is being held now.
    bool answerHeld() const { return held_ > releasedUpTo_; }
    // Lets the answer held now go on (and only that one).
    void releaseAnswer() { letGoUpTo(held_); }
    // Answers that went on after kHeldAtMost, nobody having let them go.
    int releasedByTime() const { return releasedByTime_; }
    // The commit notices (NOTIFY) passed on whole to the tills so far.
    quint64 noticesPassedOn() const { return noticesPassedOn_; }

private:
    using Clock = std::chrono::steady_clock;

    // The messages of one direction, as they pass in pieces: each one's
    // type and its body (the first bytes of it, enough for what is read).
    struct Framing {
        static constexpr size_t kKept = 2048;
        bool untyped = false;  // the next message has no type byte (the startup)
        QByteArray header;     // of the message begun, until complete
        qint64 left = 0;       // of its body still to come
        char type = 0;
        QByteArray body;

        template <class Start, class Done>
        void take(const char* data, qint64 n, Start&& start, Done&& done) {
            while (n > 0) {
                const int headerSize = untyped ? 4 : 5;
                if (header.size() < headerSize) {
                    const qint64 part = std::min<qint64>(n, headerSize - header.size());
                    header.append(data, part);
                    data += part;
                    n -= part;
                    if (header.size() < headerSize) return;
                    type = untyped ? 0 : header[0];
                    quint32 length = 0;
                    for (int i = headerSize - 4; i < headerSize; ++i) length = (length << 8) | quint8(header[i]);
                    left = qint64(length) - 4;
                    body.clear();
                    start(type);
                }
                const qint64 part = std::min(n, left);
                if (size_t(body.size()) < kKept)
                    body.append(data, qint64(std::min<size_t>(size_t(part), kKept - size_t(body.size()))));
                data += part;
                n -= part;
                left -= part;
                if (left == 0) {
                    const char t = type;
                    untyped = false;
                    header.clear();
                    done(t, body);
                }
            }
        }
    };

    // One direction's pieces on their way, in order.
    struct Piece {
        Clock::time_point due;
        QByteArray data;
        qint64 sent = 0;
        int notices = 0;  // of the server's, those that end in it
    };
    struct Way {
        int to = -1;
        std::deque<Piece> pieces;
        bool blocked = false;  // the receiver took no more last time
        bool ended = false;    // its sender closed; the other end is told once all is through
        Framing framing;
    };

    struct Pair {
        int till = -1, server = -1;
        Way up, down;  // till to server, server to till
        // The exchange state: `owed` answers still to come; `open` from the
        // till's first message of an exchange until it is owed nothing;
        // `asked`: the server asked the till for more (a password, copy data).
        int owed = 0;
        bool open = false, asked = false;
        // Holding: the exchange whose answer went on already; the answer
        // held now, by its number among all holds, and since when.
        quint64 exchange = 0, released = 0, hold = 0;
        std::optional<Clock::time_point> heldSince;
        std::map<QByteArray, QByteArray> statements;  // prepared, by name
        void closeBoth() {
            ::close(till);
            ::close(server);
        }
        bool gated() const { return heldSince.has_value(); }
    };

    void wake() { (void)!::write(wake_[1], "x", 1); }
    void letGoUpTo(quint64 hold) {
        for (quint64 was = releasedUpTo_; was < hold && !releasedUpTo_.compare_exchange_weak(was, hold);) {}
        wake();
    }

    static void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

    static QString shortened(const QByteArray& sql) {
        // Its beginning and its end: what it reads and which rows.
        const QString s = QString::fromUtf8(sql).simplified();
        return s.size() > 100 ? s.left(40) + " ... " + s.right(55) : s;
    }

    void note(const QString& statement) {
        const std::lock_guard lock(traceMutex_);
        if (trace_.isEmpty()) trace_ << QString();
        QString& line = trace_.last();
        line += (line.isEmpty() ? "" : " | ") + statement;
    }

    // The till's messages.
    void fromTill(Pair& p, const char* data, qint64 n) {
        p.up.framing.take(
            data, n,
            [&](char type) {
                // Its Terminate is no exchange: nothing is waited for.
                if (type == 'X' || (p.open && !p.asked)) return;
                p.open = true;
                p.asked = false;
                ++p.exchange;
                ++exchanges_;
                const std::lock_guard lock(traceMutex_);
                trace_ << QString();
            },
            [&](char type, const QByteArray& body) {
                switch (type) {
                    case 0:    // the startup
                    case 'S':  // Sync
                    case 'Q':  // a simple query
                    case 'F':  // a function call
                        ++p.owed;
                        break;
                    default:
                        break;
                }
                if (type == 'Q') note(shortened(body.left(body.indexOf('\0'))));
                if (type == 0) note(QStringLiteral("(connecting)"));
                if (type == 'P') {
                    const qsizetype end = body.indexOf('\0');
                    const QByteArray name = body.left(end);
                    const QByteArray sql = body.mid(end + 1, body.indexOf('\0', end + 1) - end - 1);
                    if (!name.isEmpty()) p.statements[name] = sql;
                    else note(shortened(sql));
                }
                if (type == 'B') {
                    const qsizetype end = body.indexOf('\0');
                    const QByteArray name = body.mid(end + 1, body.indexOf('\0', end + 1) - end - 1);
                    if (!name.isEmpty()) note(shortened(p.statements.count(name) ? p.statements[name] : name));
                }
            });
    }

    // The server's messages.
    // Returns how many notices end in this piece.
    int fromServer(Pair& p, const char* data, qint64 n) {
        int notices = 0;
        p.down.framing.take(
            data, n, [](char) {},
            [&](char type, const QByteArray& body) {
                if (type == 'A') ++notices;
                if (type == 'Z' && p.owed > 0 && --p.owed == 0) p.open = false;
                if (type == 'G' || type == 'W') p.asked = true;
                if (type == 'R' && body.size() >= 4) {
                    const quint32 code = quint32(quint8(body[0])) << 24 | quint32(quint8(body[1])) << 16 |
                                         quint32(quint8(body[2])) << 8 | quint32(quint8(body[3]));
                    // Every request but "authenticated" and SASL's last word wants an answer.
                    if (code != 0 && code != 12) p.asked = true;
                }
            });
        return notices;
    }

    // Sends what is due; false when the receiver is gone.
    bool flush(Way& w, bool gated, Clock::time_point now) {
        w.blocked = false;
        while (!w.pieces.empty() && !gated && w.pieces.front().due <= now) {
            Piece& piece = w.pieces.front();
            const ssize_t n = ::send(w.to, piece.data.constData() + piece.sent, size_t(piece.data.size() - piece.sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                w.blocked = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                return w.blocked;
            }
            piece.sent += n;
            if (piece.sent == piece.data.size()) {
                noticesPassedOn_ += quint64(piece.notices);
                w.pieces.pop_front();
            }
        }
        if (w.pieces.empty() && w.ended) ::shutdown(w.to, SHUT_WR);
        return true;
    }

    // Reads what `from` sent; false at its end.
    bool take(Pair& p, bool tillSide, std::vector<char>& buffer, Clock::time_point now) {
        const int from = tillSide ? p.till : p.server;
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        Way& w = tillSide ? p.up : p.down;
        if (n <= 0) {
            w.ended = true;
            return false;
        }
        int notices = 0;
        if (tillSide) {
            fromTill(p, buffer.data(), n);
        } else {
            // The first piece of an exchange's answer is held when asked.
            if (hold_ && p.open && p.exchange != p.released && !p.heldSince) {
                p.heldSince = now;
                p.hold = ++holds_;
                held_ = p.hold;
            }
            notices = fromServer(p, buffer.data(), n);
        }
        w.pieces.push_back(
            {now + (tillSide ? delay_.toServer : delay_.toTill), QByteArray(buffer.data(), n), 0, notices});
        return true;
    }

    static void letGo(Pair& p) {
        p.heldSince.reset();
        p.released = p.exchange;
    }

    void run() {
        std::vector<char> buffer(1 << 16);
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            // What is due next, or a held answer's time running out.
            Clock::time_point next = now + Millis(200);
            for (const auto& p : pairs_) {
                if (!p->down.pieces.empty() && !p->gated()) next = std::min(next, p->down.pieces.front().due);
                if (!p->up.pieces.empty()) next = std::min(next, p->up.pieces.front().due);
                if (p->heldSince) next = std::min(next, *p->heldSince + kHeldAtMost);
            }
            std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (const auto& p : pairs_) {
                const short tillEvents = short((p->up.ended ? 0 : POLLIN) | (p->down.blocked ? POLLOUT : 0));
                const short serverEvents = short((p->down.ended ? 0 : POLLIN) | (p->up.blocked ? POLLOUT : 0));
                fds.push_back({p->till, tillEvents, 0});
                fds.push_back({p->server, serverEvents, 0});
            }
            const auto wait = std::chrono::duration_cast<Millis>(next - now).count();
            ::poll(fds.data(), fds.size(), int(std::max<qint64>(0, wait) + 1));
            const Clock::time_point then = Clock::now();
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(wake_[0], drain, sizeof drain) > 0) {}
            }
            for (auto& p : pairs_)
                if (p->heldSince && p->hold <= releasedUpTo_) letGo(*p);
            if (fds[0].revents & POLLIN) accept();
            std::vector<std::unique_ptr<Pair>> kept;
            for (size_t i = 0; i < pairs_.size(); ++i) {
                Pair& p = *pairs_[i];
                const bool polled = 2 + 2 * i + 1 < fds.size();
                bool ok = true;
                if (polled && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) && !p.up.ended)
                    take(p, true, buffer, then);
                if (polled && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) && !p.down.ended)
                    take(p, false, buffer, then);
                if (p.heldSince && p.hold <= releasedUpTo_) letGo(p);
                if (p.heldSince && then - *p.heldSince >= kHeldAtMost) {
                    ++releasedByTime_;
                    letGoUpTo(p.hold);
                    letGo(p);
                }
                ok = flush(p.up, false, then) && flush(p.down, p.gated(), then);
                const bool done = p.up.ended && p.down.ended && p.up.pieces.empty() && p.down.pieces.empty();
                if (ok && !done) kept.push_back(std::move(pairs_[i]));
                else p.closeBoth();
            }
            pairs_ = std::move(kept);
        }
    }

    void accept() {
        const int till = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (till < 0) return;
        const int server = connectTo(clusterSocket());
        if (server < 0) {
            ::close(till);
            return;
        }
        nonBlocking(till);
        nonBlocking(server);
        auto p = std::make_unique<Pair>();
        p->till = till;
        p->server = server;
        p->up.to = server;
        p->down.to = till;
        p->up.framing.untyped = true;
        pairs_.push_back(std::move(p));
    }

    QString folder_;
    Delay delay_;
    int listen_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false}, hold_{false};
    // Holds are numbered; the last one made, and the last one let go.
    std::atomic<quint64> holds_{0}, held_{0}, releasedUpTo_{0};
    std::atomic<quint64> exchanges_{0};
    std::atomic<int> releasedByTime_{0};
    std::atomic<quint64> noticesPassedOn_{0};
    std::vector<std::unique_ptr<Pair>> pairs_;
    mutable std::mutex traceMutex_;
    QStringList trace_;
};

}  // namespace servertest
