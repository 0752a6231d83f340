#pragma once
// A distant server, made on this machine: a Unix socket in front of the
// server's own socket (or its TCP address) that holds every chunk for half
// the round trip in each direction, keeping their order. The program and the
// floors connect through it as a till over Wi-Fi or a VPN would.
#include <QString>

#include <chrono>
#include <memory>

namespace bench {

class DelayProxy {
public:
    // In front of the server `uri` reaches; throws std::runtime_error when
    // that server cannot be reached or the socket cannot be made.
    DelayProxy(const QString& uri, std::chrono::microseconds roundTrip);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // `uri` with its server replaced by this proxy: the same database, user
    // and settings.
    QString through(const QString& uri) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace bench
