/*
 * Binds and listens on a Unix socket named after the port inside the given folder, then starts one
 * thread that serves clients one after another. The destructor wakes that thread through a pipe,
 * joins it, closes every descriptor and removes the socket file. The serving thread and the test
 * share the connection count and the passwords under one mutex, read through connections() and
 * passwords(). Each wait on a client also watches the pipe, so a client that stops mid-message
 * cannot hold up the destructor.
 */
#pragma once
// Just enough of a PostgreSQL server to show whether a client asks its user
// for a password: on a Unix socket in a folder of the test's, it asks every
// client for a password in clear text and refuses whatever it gets (28P01),
// noting each connection and each password.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

class PasswordServer {
public:
    PasswordServer(const QString& folder, int port)
        : port_(port), path_(QFile::encodeName(folder + "/.s.PGSQL." + QString::number(port))) {
        const QByteArray& path = path_;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must hold the path and its terminating zero; a longer path would be cut short
        // by strncpy and bind a different name.
        EXPECT_LT(size_t(path.size()), sizeof address.sun_path) << path.constData();
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Each step runs only if the one before it succeeded, so errno in the message below
        // belongs to the first step that failed.
        const bool up = listening_ >= 0 && ::pipe2(stop_, O_CLOEXEC) == 0 &&
                        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::listen(listening_, 8) == 0;
        EXPECT_TRUE(up) << "cannot listen on " << path.constData() << ": " << std::strerror(errno);
        // The thread starts only when listening works; the destructor relies on joinable() to know
        // whether there is a thread to stop.
        if (up) thread_ = std::thread([this] { serve(); });
    }
    ~PasswordServer() {
        if (thread_.joinable()) {
            const char byte = 0;
            // One byte on the pipe makes readable() report the stop, which ends serve()'s loop and
            // any read still waiting in talk().
            EXPECT_EQ(::write(stop_[1], &byte, 1), 1);
            thread_.join();
        }
        for (int fd : {listening_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
        ::unlink(path_.constData());
    }
    PasswordServer(const PasswordServer&) = delete;
    PasswordServer& operator=(const PasswordServer&) = delete;

    int port() const { return port_; }
    int connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    std::vector<QByteArray> passwords() const {
        std::lock_guard lock(mutex_);
        return passwords_;
    }

private:
    // Waits for `fd` to be readable; false when the test ends first.
    bool readable(int fd) const {
        pollfd fds[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR) return false;
        // A stop byte wins even when fd is readable too; the byte is never read, so every later
        // wait also returns false.
        return (fds[1].revents & POLLIN) == 0;
    }
    bool readExactly(int fd, char* into, size_t n) const {
        for (size_t done = 0; done < n;) {
            if (!readable(fd)) return false;
            const ssize_t got = ::read(fd, into + done, n - done);
            // Zero means the client closed its end; either way the message is abandoned.
            if (got <= 0) return false;
            done += size_t(got);
        }
        return true;
    }
    static quint32 bigEndian(const char* p) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        // The protocol's lengths are big-endian: bytes 00 00 00 08 give 8.
        return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
    }
    static QByteArray int32(quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    }
    static void send(int fd, const QByteArray& bytes) {
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) ADD_FAILURE() << "short write";
    }

    void serve() {
        while (readable(listening_)) {
            const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept just goes back to waiting.
            if (client < 0) continue;
            {
                std::lock_guard lock(mutex_);
                ++connections_;
            }
            // Only one client is handled at a time; the next is accepted after talk() returns.
            talk(client);
            ::close(client);
        }
    }

    void talk(int client) {
        // The start-up message: its length, then the protocol and the settings.
        char head[4];
        if (!readExactly(client, head, 4)) return;
        // The length counts its own four bytes, so a length of 8 leaves 4 bytes for the protocol
        // number; a remainder under four bytes ends the talk.
        QByteArray startup(int(bigEndian(head)) - 4, '\0');
        if (startup.size() < 4 || !readExactly(client, startup.data(), size_t(startup.size()))) return;
        // 'R' with length 8 and code 3 asks the client for a password in clear text.
        send(client, 'R' + int32(8) + int32(3));  // AuthenticationCleartextPassword
        char type = 0;
        // The reply must be a 'p' message; anything else ends the talk.
        if (!readExactly(client, &type, 1) || type != 'p' || !readExactly(client, head, 4)) return;
        QByteArray message(int(bigEndian(head)) - 4, '\0');
        if (!readExactly(client, message.data(), size_t(message.size()))) return;
        {
            std::lock_guard lock(mutex_);
            // The password arrives zero-terminated, so copying up to the first zero keeps just the
            // password.
            passwords_.push_back(QByteArray(message.constData()));
        }
        // Each field is a type letter, its text and a zero: "SFATAL" plus its zero is 7 bytes, the
        // M field 31 plus one is 32; the final zero ends the list.
        const QByteArray fields = QByteArray("SFATAL", 7) + QByteArray("VFATAL", 7) + QByteArray("C28P01", 7) +
                                  QByteArray("Mpassword authentication failed", 32) + '\0';
        // The length covers itself and the fields but not the type byte.
        send(client, 'E' + int32(quint32(4 + fields.size())) + fields);
    }

    int port_;
    QByteArray path_;
    int listening_ = -1;
    // The server polls the read end [0]; the destructor writes to [1].
    int stop_[2] = {-1, -1};
    std::thread thread_;
    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    int connections_ = 0;
    std::vector<QByteArray> passwords_;
};
