#include "db/pg/PgHostLookup.h"

#include "db/pg/PgUri.h"
#include "db/pg/PgWait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pg {

namespace {

std::mutex seamLock;
AddressLookup& seam() {
    static AddressLookup lookup;
    return lookup;
}

// What the lookup's thread and its caller share: the thread may outlive a
// caller that gave up, so it holds its half until it is done.
struct Shared {
    QByteArray host;
    int fds[2] = {-1, -1};  // the thread writes a byte to [1] when done
    int rc = EAI_FAIL;
    addrinfo* found = nullptr;
    ~Shared() {
        if (found) freeaddrinfo(found);
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

bool isAddress(const QByteArray& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.constData(), buffer) == 1 || inet_pton(AF_INET6, host.constData(), buffer) == 1;
}

// The host to look up, or none: a socket folder, an address, several hosts,
// or a hostaddr of the text's own are libpq's.
QByteArray hostToLookUp(const QByteArray& conninfo) {
    const auto settings = conninfoSettings(conninfo);
    if (!settings) return {};
    QByteArray host, hostaddr;
    if (auto it = settings->find("host"); it != settings->end()) host = it->second;
    if (auto it = settings->find("hostaddr"); it != settings->end()) hostaddr = it->second;
    // PGHOST and PGHOSTADDR count as the text's own.
    if (host.isEmpty()) host = qgetenv("PGHOST");
    if (hostaddr.isEmpty()) hostaddr = qgetenv("PGHOSTADDR");
    if (host.isEmpty() || !hostaddr.isEmpty() || host.contains(',') || host.startsWith('/') || host.startsWith('@') ||
        isAddress(host))
        return {};
    return host;
}

}  // namespace

void setAddressLookup(AddressLookup lookup) {
    const std::lock_guard<std::mutex> hold(seamLock);
    seam() = std::move(lookup);
}

HostLookup lookUpHost(const QByteArray& conninfo, SocketWait& wait) {
    HostLookup result;
    result.host = hostToLookUp(conninfo);
    if (result.host.isEmpty()) return result;
    auto shared = std::make_shared<Shared>();
    shared->host = result.host;
    if (::pipe2(shared->fds, O_CLOEXEC) != 0) {
        result.outcome = HostLookup::Outcome::NotNeeded;  // libpq looks it up then
        return result;
    }
    AddressLookup lookup;
    {
        const std::lock_guard<std::mutex> hold(seamLock);
        lookup = seam();
    }
    std::thread([shared, lookup] {
        if (lookup) {
            shared->rc = lookup(shared->host.constData(), &shared->found);
        } else {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_ADDRCONFIG;
            shared->rc = getaddrinfo(shared->host.constData(), nullptr, &hints, &shared->found);
        }
        const char done = 1;
        [[maybe_unused]] const ssize_t written = ::write(shared->fds[1], &done, 1);
    }).detach();
    for (;;) {
        if (!wait.slice(shared->fds[0], false)) {
            result.outcome = HostLookup::Outcome::GaveUp;
            return result;
        }
        pollfd p{shared->fds[0], POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break;
    }
    if (shared->rc != 0 || !shared->found) {
        result.outcome = HostLookup::Outcome::NotFound;
        return result;
    }
    for (const addrinfo* a = shared->found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        // Each address once (one per socket type may come back).
        if (result.hostaddr.split(',').contains(QByteArray(text))) continue;
        if (!result.hostaddr.isEmpty()) {
            result.hostaddr += ',';
            result.hosts += ',';
        }
        result.hostaddr += text;
        result.hosts += result.host;
    }
    result.outcome = result.hostaddr.isEmpty() ? HostLookup::Outcome::NotFound : HostLookup::Outcome::Found;
    return result;
}

}  // namespace pg
