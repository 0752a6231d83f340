/*
 * Drives sendReceiptBytes against each kind of destination and checks the ReceiptSent it returns:
 * whether it was sent, and a problem text for the cashier. FakePrinter plays a TCP printer that
 * either reads or hangs. FIFOs and a pseudo-terminal play device files, and cupsSetServer points
 * the print-service client at a hung fake or at FakePrintService, which records requests. An
 * optional ReceiptMillis limit and a callback that is asked while the send waits bound the wait; a
 * false answer gives up. HeldResolver, installed through setReceiptNameLookup, shows that name
 * lookups run off the calling thread and can be abandoned.
 */
#include "platform/ReceiptSend.h"

#include "FakePrintService.h"
#include "FakePrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cups/cups.h>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>

namespace {

using platform::ReceiptMillis;
using receipt::PrinterKind;

// A numeric host, so no name lookup is needed.
receipt::Settings networkAt(quint16 port) {
    receipt::Settings s;
    s.kind = PrinterKind::Network;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    return s;
}

// Fixed leading and trailing control bytes around 40 numbered lines. The explicit length 4 keeps
// the trailing zero byte, where a C-string constructor would stop short of it.
QByteArray someReceipt() {
    QByteArray bytes("\x1b@\x1c&");
    for (int i = 0; i < 40; ++i) bytes += QByteArray("\xb5\xea line ") + QByteArray::number(i) + '\n';
    return bytes + QByteArray("\x1dV\x42\x00", 4);
}

TEST(ReceiptSend, ANetworkPrinterGetsEveryByteExactly) {
    FakePrinter printer;
    const QByteArray bytes = someReceipt();
    const platform::ReceiptSent sent = platform::sendReceiptBytes(networkAt(printer.port()), bytes);
    EXPECT_TRUE(sent.sent) << sent.problem.toStdString();
    EXPECT_EQ(printer.received().toHex(), bytes.toHex());
}

TEST(ReceiptSend, APrinterThatIsNotThereOrStuckIsToldWithinTheLimit) {
    // A port nobody listens on: take one and let it go.
    quint16 freePort = 0;
    {
        // The port is read while a FakePrinter holds it, then freed when the block ends, so the
        // next send finds no listener.
        FakePrinter taken;
        freePort = taken.port();
        platform::sendReceiptBytes(networkAt(freePort), "x");
    }
    const platform::ReceiptSent refused = platform::sendReceiptBytes(networkAt(freePort), someReceipt());
    EXPECT_FALSE(refused.sent);
    EXPECT_TRUE(refused.problem.contains(QStringLiteral("没有打印机在听"))) << refused.problem.toStdString();

    // A printer that takes the connection and never reads: a receipt larger
    // than what the connection buffers waits until the limit.
    FakePrinter stuck(FakePrinter::Mode::Hangs);
    // Sixteen MiB is more than the connection buffers, so the write stalls once the hung printer
    // stops reading, and the 300 ms limit ends it.
    const QByteArray large(16 * 1024 * 1024, 'x');
    const platform::ReceiptSent hung = platform::sendReceiptBytes(networkAt(stuck.port()), large, ReceiptMillis(300));
    EXPECT_FALSE(hung.sent);
    EXPECT_TRUE(hung.problem.contains(QStringLiteral("没有回应"))) << hung.problem.toStdString();

    receipt::Settings nowhere = networkAt(9100);
    // The .invalid top-level domain is reserved and never resolves, so the lookup reports the name
    // as not found.
    nowhere.host = QStringLiteral("no-such-printer.invalid");
    const platform::ReceiptSent unknown = platform::sendReceiptBytes(nowhere, "x");
    EXPECT_FALSE(unknown.sent);
    EXPECT_TRUE(unknown.problem.contains(QStringLiteral("找不到打印机"))) << unknown.problem.toStdString();
}

TEST(ReceiptSend, TheCashierCanGiveUpTheWait) {
    FakePrinter stuck(FakePrinter::Mode::Hangs);
    int asked = 0;
    const platform::ReceiptSent sent =
        platform::sendReceiptBytes(networkAt(stuck.port()), QByteArray(16 * 1024 * 1024, 'x'), ReceiptMillis(60000),
                                   [&](ReceiptMillis) { return ++asked < 3; });
    EXPECT_FALSE(sent.sent);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("已取消"))) << sent.problem.toStdString();
}

TEST(ReceiptSend, ADeviceFileGetsTheBytesOrSaysThePrinterIsNotThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    receipt::Settings s;
    s.kind = PrinterKind::Device;

    // A FIFO stands for the printer's device: with nobody reading, the
    // printer is off.
    s.device = dir.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.device).constData(), 0600), 0);
    const platform::ReceiptSent off = platform::sendReceiptBytes(s, someReceipt());
    EXPECT_FALSE(off.sent);
    EXPECT_TRUE(off.problem.contains(QStringLiteral("没有接上或没有开机"))) << off.problem.toStdString();

    QByteArray got;
    // A non-blocking read end keeps the FIFO open for the send. It is read only after the send
    // returns, so the whole receipt must fit in the FIFO's buffer.
    const int reader = ::open(QFile::encodeName(s.device).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QByteArray bytes = someReceipt();
    const platform::ReceiptSent sent = platform::sendReceiptBytes(s, bytes);
    EXPECT_TRUE(sent.sent) << sent.problem.toStdString();
    char buf[8192];
    // Reading stops at 0 once the buffer is empty and no writer remains, or at -1 when a writer
    // remains but nothing is pending.
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, n);
    ::close(reader);
    EXPECT_EQ(got.toHex(), bytes.toHex());

    // A path inside a folder that doesn't exist; the problem must name the path.
    s.device = dir.filePath(QStringLiteral("usb/lp9"));
    const platform::ReceiptSent missing = platform::sendReceiptBytes(s, bytes);
    EXPECT_FALSE(missing.sent);
    EXPECT_TRUE(missing.problem.contains(s.device)) << missing.problem.toStdString();
}

TEST(ReceiptSend, AQueueThatIsNotThereIsNamed) {
    receipt::Settings s;
    s.kind = PrinterKind::Queue;
    s.queue = QStringLiteral("jxc-no-such-queue");
    const platform::ReceiptSent sent = platform::sendReceiptBytes(s, someReceipt());
    EXPECT_FALSE(sent.sent);
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("没有名为 jxc-no-such-queue 的打印队列")))
        << sent.problem.toStdString();
}

// A resolver that answers only when the test lets it, with 127.0.0.1 for
// any name. Asked on the test's own thread, it answers at once that it
// found nothing: the send did not look the name up off its thread.
class HeldResolver {
public:
    static int lookUp(const char*, const char* service, const addrinfo* hints, addrinfo** found) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (std::this_thread::get_id() == testThread_) {
            ++onTestThread_;
            return EAI_FAIL;
        }
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [] { return open_; });
        lock.unlock();
        // The caller's hints are copied with AI_NUMERICHOST added, so the literal address is
        // parsed without any lookup.
        addrinfo numeric = *hints;
        numeric.ai_flags |= AI_NUMERICHOST;
        const int result = ::getaddrinfo("127.0.0.1", service, &numeric, found);
        lock.lock();
        ++finished_;
        changed_.notify_all();
        return result;
    }
    // Called from SetUp, it marks the current thread as the test's and closes the gate for the
    // next test.
    static void reset() {
        const std::lock_guard<std::mutex> lock(mutex_);
        testThread_ = std::this_thread::get_id();
        open_ = false;
        started_ = finished_ = onTestThread_ = 0;
    }
    static void letGo() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Lets every lookup still held answer, and waits until they have.
    static void drain() {
        letGo();
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits until each lookup that started has finished, so none is still inside lookUp
        // afterwards.
        changed_.wait(lock, [] { return finished_ == started_; });
    }
    static int started() { return get(started_); }
    static int finished() { return get(finished_); }
    static int onTestThread() { return get(onTestThread_); }

private:
    // The counters are written by lookup threads, so they are read under the same lock.
    static int get(const int& n) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return n;
    }
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline std::thread::id testThread_;
    static inline bool open_ = false;
    static inline int started_ = 0;
    static inline int finished_ = 0;
    static inline int onTestThread_ = 0;
};

class ReceiptSendByName : public testing::Test {
protected:
    void SetUp() override {
        HeldResolver::reset();
        // Keeps the lookup that was installed before, so TearDown can put it back.
        previous_ = platform::setReceiptNameLookup(&HeldResolver::lookUp);
    }
    void TearDown() override {
        // Held lookups are released and awaited before the old lookup comes back, so none is still
        // blocked when the next test resets the counters.
        HeldResolver::drain();
        platform::setReceiptNameLookup(previous_);
    }
    static receipt::Settings named(quint16 port) {
        receipt::Settings s = networkAt(port);
        // A name rather than numbers, so the send has to go through the installed lookup.
        s.host = QStringLiteral("till-printer.test");
        return s;
    }

private:
    platform::ReceiptNameLookup previous_ = nullptr;
};

TEST_F(ReceiptSendByName, ALookupThatDoesNotAnswerEndsAtTheLimit) {
    FakePrinter printer;
    int asked = 0;
    const platform::ReceiptSent sent =
        platform::sendReceiptBytes(named(printer.port()), someReceipt(), ReceiptMillis(200), [&](ReceiptMillis) {
            ++asked;
            return true;
        });
    EXPECT_FALSE(sent.sent);
    // The whole reason is fixed: the host, the printer's port and a lookup timeout.
    EXPECT_EQ(sent.problem, QStringLiteral("找不到打印机 till-printer.test:%1：查找地址超时").arg(printer.port()));
    EXPECT_GE(asked, 1);
    EXPECT_EQ(HeldResolver::onTestThread(), 0);
    // The send came back while its lookup was still held.
    EXPECT_EQ(HeldResolver::started(), 1);
    EXPECT_EQ(HeldResolver::finished(), 0);
}

TEST_F(ReceiptSendByName, TheCashierCanGiveUpALookup) {
    int asked = 0;
    const platform::ReceiptSent sent = platform::sendReceiptBytes(named(9100), someReceipt(), ReceiptMillis(60000),
                                                                  [&](ReceiptMillis) { return ++asked < 3; });
    EXPECT_FALSE(sent.sent);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(sent.problem, QStringLiteral("打印机 till-printer.test:9100：已取消"));
    EXPECT_EQ(HeldResolver::onTestThread(), 0);
    // Nothing finished: the cancelled lookup is still held until TearDown lets it go.
    EXPECT_EQ(HeldResolver::finished(), 0);
}

TEST_F(ReceiptSendByName, ALookupThatAnswersInTimeReachesThePrinter) {
    FakePrinter printer;
    const QByteArray bytes = someReceipt();
    int asked = 0;
    const platform::ReceiptSent sent =
        platform::sendReceiptBytes(named(printer.port()), bytes, ReceiptMillis(60000), [&](ReceiptMillis) {
            // Releases the held lookup on the second ask, so the answer arrives well inside the 60
            // s limit.
            if (++asked == 2) HeldResolver::letGo();
            return true;
        });
    EXPECT_GE(asked, 2);
    EXPECT_EQ(HeldResolver::finished(), 1);
    // Only a printer that was reached has an end to its receiving.
    ASSERT_TRUE(sent.sent) << sent.problem.toStdString();
    EXPECT_EQ(printer.received().toHex(), bytes.toHex());
}

TEST_F(ReceiptSendByName, AnAddressInNumbersIsNotLookedUp) {
    FakePrinter printer;
    const platform::ReceiptSent sent = platform::sendReceiptBytes(networkAt(printer.port()), someReceipt());
    EXPECT_TRUE(sent.sent) << sent.problem.toStdString();
    // Both counters stay at 0: a numeric host never reaches the lookup, on any thread.
    EXPECT_EQ(HeldResolver::started() + HeldResolver::onTestThread(), 0);
}

TEST(ReceiptSend, ASerialPrinterThatTakesNothingIsLeftNothingToDrain) {
    // A pseudo-terminal stands for a serial port whose printer is off: it
    // takes bytes until its buffers are full, and nobody reads them.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    receipt::Settings s;
    s.kind = PrinterKind::Device;
    // The device path is the slave side's name, which the send opens as it would a serial port.
    s.device = QString::fromLocal8Bit(::ptsname(master));
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    // Raw mode stops the line discipline from echoing or translating what the send writes.
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

    // In packet mode the master hears of the port's output being thrown away.
    const int on = 1;
    ASSERT_EQ(::ioctl(master, TIOCPKT, &on), 0);

    const platform::ReceiptSent sent =
        platform::sendReceiptBytes(s, QByteArray(4 * 1024 * 1024, 'x'), ReceiptMillis(200));
    EXPECT_FALSE(sent.sent);
    EXPECT_TRUE(sent.problem.contains(s.device)) << sent.problem.toStdString();
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("没有回应"))) << sent.problem.toStdString();
    // What the printer never took was thrown away, so a real port's close
    // has nothing to wait for.
    char status = 0;
    // With packet mode on, the first byte read from the master is checked for the flush-write
    // status bit.
    ASSERT_EQ(::read(master, &status, 1), 1);
    EXPECT_TRUE(status & TIOCPKT_FLUSHWRITE) << int(status);
    ::close(slave);
    ::close(master);
}

// A print service that takes the connection and never answers.
class ReceiptSendToAStuckQueue : public testing::Test {
protected:
    void SetUp() override {
        // Sends the print service client to the hung fake by host and port.
        const QByteArray server = "127.0.0.1:" + QByteArray::number(service_.port());
        cupsSetServer(server.constData());
    }
    // A null server restores the default, so later tests don't reach this fake.
    void TearDown() override { cupsSetServer(nullptr); }

    static receipt::Settings queue() {
        receipt::Settings s;
        s.kind = PrinterKind::Queue;
        s.queue = QStringLiteral("jxc-receipts");
        return s;
    }

    // Accepts the print service's connection and never answers it.
    FakePrinter service_{FakePrinter::Mode::Hangs};
};

TEST_F(ReceiptSendToAStuckQueue, EndsAtTheLimit) {
    int asked = 0;
    const platform::ReceiptSent sent =
        platform::sendReceiptBytes(queue(), someReceipt(), ReceiptMillis(300), [&](ReceiptMillis) {
            ++asked;
            return true;
        });
    EXPECT_FALSE(sent.sent);
    // The reason starts with the queue's name and blames the system's print service.
    EXPECT_TRUE(sent.problem.startsWith(QStringLiteral("打印队列 jxc-receipts：系统的打印服务")))
        << sent.problem.toStdString();
    EXPECT_TRUE(sent.problem.contains(QStringLiteral("没有回应"))) << sent.problem.toStdString();
    EXPECT_GE(asked, 1);
}

TEST_F(ReceiptSendToAStuckQueue, TheCashierCanGiveUp) {
    int asked = 0;
    const platform::ReceiptSent sent = platform::sendReceiptBytes(queue(), someReceipt(), ReceiptMillis(60000),
                                                                  [&](ReceiptMillis) { return ++asked < 3; });
    EXPECT_FALSE(sent.sent);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(sent.problem, QStringLiteral("打印队列 jxc-receipts：已取消"));
}

TEST(ReceiptSend, AQueueWithNoPrintServiceIsNamedWithinTheLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A socket path nobody listens on.
    cupsSetServer(QFile::encodeName(dir.filePath(QStringLiteral("cups.sock"))).constData());
    receipt::Settings s;
    s.kind = PrinterKind::Queue;
    s.queue = QStringLiteral("jxc-receipts");
    const platform::ReceiptSent sent = platform::sendReceiptBytes(s, someReceipt(), ReceiptMillis(300));
    // The server is reset straight after the send so the setting never reaches another test.
    cupsSetServer(nullptr);
    EXPECT_FALSE(sent.sent);
    EXPECT_EQ(sent.problem, QStringLiteral("没有名为 jxc-receipts 的打印队列，或系统的打印服务没有运行"));
}

TEST(ReceiptSend, AQueueGetsTheBytesAsARawJobOrIsNamedWhenItIsNotThere) {
    // Each case lists exactly the requests the fake service must have seen, in order.
    struct Case {
        QString queue;
        bool sent;
        QString problem;
        QStringList requests;
    };
    // The service knows only jxc-receipts. That queue gets Create-Job then Send-Document, and an
    // unknown queue stops after its Create-Job.
    const QList<Case> cases{
        {QStringLiteral("jxc-receipts"),
         true,
         QString(),
         {QStringLiteral("Create-Job /printers/jxc-receipts"), QStringLiteral("Send-Document /printers/jxc-receipts")}},
        {QStringLiteral("jxc-other"),
         false,
         QStringLiteral("没有名为 jxc-other 的打印队列，或系统的打印服务没有运行"),
         {QStringLiteral("Create-Job /printers/jxc-other")}},
    };
    const QByteArray bytes = someReceipt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        // A new service for each case, so its recorded requests start empty.
        FakePrintService service(QStringLiteral("jxc-receipts"));
        const QByteArray server = "127.0.0.1:" + QByteArray::number(service.port());
        cupsSetServer(server.constData());
        receipt::Settings s;
        s.kind = PrinterKind::Queue;
        s.queue = c.queue;
        const platform::ReceiptSent sent = platform::sendReceiptBytes(s, bytes, ReceiptMillis(60000));
        cupsSetServer(nullptr);
        EXPECT_EQ(sent.sent, c.sent) << sent.problem.toStdString();
        EXPECT_EQ(sent.problem, c.problem);
        EXPECT_EQ(service.requests(), c.requests);
        if (c.sent) {
            EXPECT_EQ(service.document().toHex(), bytes.toHex());
            // The raw document format asks the print service to pass the bytes to the printer as
            // they are.
            EXPECT_EQ(service.documentFormat(), QStringLiteral("application/vnd.cups-raw"));
        }
    }
}

}  // namespace
