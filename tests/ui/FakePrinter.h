#pragma once
// A network receipt printer on 127.0.0.1 for the tests: it takes one
// connection on a port of its own and keeps every byte it is sent, or,
// asked to hang, takes the connection and never reads.
#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class FakePrinter {
public:
    enum class Mode { Reads, Hangs };

    explicit FakePrinter(Mode mode = Mode::Reads) : mode_(mode) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // A small receive buffer, so a printer that hangs fills up soon.
        if (mode_ == Mode::Hangs) {
            const int small = 4096;
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        ::listen(listener_, 1);
        socklen_t size = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakePrinter() {
        ::shutdown(listener_, SHUT_RDWR);
        if (peer_ >= 0) ::shutdown(peer_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        if (peer_ >= 0) ::close(peer_);
    }
    quint16 port() const { return port_; }
    // Every byte received, once the sender closed its side.
    QByteArray received() {
        if (thread_.joinable() && mode_ == Mode::Reads) thread_.join();
        return received_;
    }

private:
    void serve() {
        peer_ = ::accept(listener_, nullptr, nullptr);
        if (peer_ < 0 || mode_ == Mode::Hangs) return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(peer_, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, n);
        }
    }

    Mode mode_;
    int listener_ = -1;
    std::atomic<int> peer_{-1};
    quint16 port_ = 0;
    QByteArray received_;
    std::thread thread_;
};
