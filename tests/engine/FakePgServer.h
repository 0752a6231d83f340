/*
 * Runs a minimal PostgreSQL-protocol server on a loopback port in a background thread, so client
 * code can be tested against refusals a real server cannot be set up to give. The constructor
 * binds, reads back the port the system chose and starts serve, which handles one connection at a
 * time. On each connection it answers encryption requests with "N", then acts on the startup
 * message by the Then value given at construction and closes the connection. The destructor shuts
 * the listening socket down to end accept, then joins the thread.
 */
#pragma once
// A stand-in for a PostgreSQL server on a local TCP port, for what a real
// one in the tests cannot be made to do: it refuses encryption, then asks
// for a password (and refuses the one it gets, when told to) or hangs up. It serves connections until it is destroyed.
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakePgServer {
public:
    enum class Then { AskForAPassword, RefuseThePassword, HangUp };

    explicit FakePgServer(Then then) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Port 0 in address lets the system pick a free port, which getsockname then reports. On
        // any failure port_ stays 0, and the thread still starts, its first accept failing at
        // once.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener_, 4) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, then] { serve(then); });
    }
    ~FakePgServer() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the wait in accept
        // Joining before close means serve never uses a closed or reused descriptor.
        thread_.join();
        ::close(listener_);
    }
    FakePgServer(const FakePgServer&) = delete;
    FakePgServer& operator=(const FakePgServer&) = delete;

    int port() const { return port_; }  // 0 when it could not listen
    // Read from the test thread while serve counts, hence the atomic.
    int connections() const { return connections_; }

private:
    // Loops over short reads; end of stream or an error before size bytes gives false.
    static bool readAll(int fd, char* into, size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd, into, size);
            if (n <= 0) return false;
            into += n;
            size -= size_t(n);
        }
        return true;
    }
    // Protocol integers are big-endian; the casts to uint8_t keep a high char from sign-extending.
    static uint32_t bigEndian(const char* p) {
        return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 |
               uint32_t(uint8_t(p[3]));
    }

    void serve(Then then) {
        for (;;) {
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            ++connections_;
            // Each message here is a 4-byte length that counts itself, then n - 4 body bytes,
            // whose first four are the request code.
            for (;;) {
                char length[4];
                if (!readAll(c, length, 4)) break;
                const uint32_t n = bigEndian(length);
                // A length under 8 cannot hold the code, and the upper bound stops a garbled
                // length from allocating much.
                if (n < 8 || n > 100000) break;
                std::vector<char> body(n - 4);
                if (!readAll(c, body.data(), body.size())) break;
                const uint32_t code = bigEndian(body.data());
                // SSLRequest and GSSENCRequest: no encryption here.
                if (code == 80877103 || code == 80877104) {
                    if (::write(c, "N", 1) != 1) break;
                    // After "N", the client sends its startup message on the same connection,
                    // which the next pass reads.
                    continue;
                }
                // HangUp matches neither branch, so the break below closes the connection right
                // after the startup message.
                if (then == Then::RefuseThePassword) {
                    const char cleartextPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                    char head[5];
                    if (::write(c, cleartextPassword, sizeof cleartextPassword) == sizeof cleartextPassword &&
                        readAll(c, head, 5) && head[0] == 'p') {
                        // The length after the 'p' counts its own four bytes, so the password is
                        // that length minus 4.
                        std::vector<char> password(bigEndian(head + 1) - 4);
                        readAll(c, password.data(), password.size());
                        // As a server says it: FATAL, SQLSTATE 28P01.
                        static const char fields[] =
                            "SFATAL\0VFATAL\0C28P01\0Mpassword authentication failed "
                            "for user \"clerk\"\0";
                        std::vector<char> error{'E', 0, 0, 0, 0};
                        error.insert(error.end(), fields, fields + sizeof fields);  // with the closing NUL
                        // The length covers everything but the type byte, hence size minus 1.
                        const uint32_t n = uint32_t(error.size() - 1);
                        error[1] = char(n >> 24), error[2] = char(n >> 16), error[3] = char(n >> 8), error[4] = char(n);
                        (void)!::write(c, error.data(), error.size());
                    }
                } else if (then == Then::AskForAPassword) {
                    const char cleartextPassword[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                    if (::write(c, cleartextPassword, sizeof cleartextPassword) == sizeof cleartextPassword) {
                        char rest[256];
                        // Drains until the client gives up and never answers, so the client is
                        // left waiting after sending its password.
                        while (::read(c, rest, sizeof rest) > 0) {}
                    }
                }
                // Whatever the Then value, one startup message ends the connection.
                break;
            }
            ::close(c);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};
