#pragma once
// The server's host name looked up while the windows stay alive: libpq looks
// it up itself with everything stopped, for as long as a slow or absent name
// server takes. Only the plain case is looked up here (one host, named, no
// hostaddr); every other connection text is left to libpq as it is.
#include <QByteArray>
#include <QList>

#include <functional>
#include <sys/types.h>

struct addrinfo;

namespace pg {

class SocketWait;

struct HostLookup {
    enum class Outcome { NotNeeded, Found, NotFound, GaveUp };
    Outcome outcome = Outcome::NotNeeded;
    QByteArray host;      // as the connection text names it
    QByteArray hosts;     // Found: the host once for each of its addresses,
    QByteArray hostaddr;  // and those addresses, as libpq's lists take them
};

// Looks up the host `conninfo` names, in a thread of its own, for as long
// as `wait` lets it (its watcher may give it up).
HostLookup lookUpHost(const QByteArray& conninfo, SocketWait& wait);

// Test seam: stands in for getaddrinfo (called in the lookup's thread).
using AddressLookup = std::function<int(const char* host, addrinfo** found)>;
void setAddressLookup(AddressLookup lookup);

}  // namespace pg
