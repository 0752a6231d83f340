// What a wait for the database server looks like: the windows stay alive,
// after a second a box offers 取消, and 取消 gives the wait up; at start too,
// before any window.
#include "app/MainUnit.h"
#include "app/Startup.h"
#include "db/pg/PgHostLookup.h"
#include "db/pg/StoreLink.h"
#include "db/store/LockWait.h"
#include "platform/ScriptedInteraction.h"
#include "platform/ServerWaitBox.h"
#include "tests/engine/TestStore.h"
#include "tests/server/SocketProxy.h"

#include <QCoreApplication>
#include <QDialog>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using serverwait::Millis;

namespace {

class ServerWaitBoxTest : public ::testing::Test {
protected:
    ScriptedInteraction user;
    ScopedInteraction installed{user};
    ServerWaitBox waits;
};

TEST_F(ServerWaitBoxTest, TheWindowsLiveOnWhileTheServerIsWaitedFor) {
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waits.goOn(Millis(40)));
    // A timer (the status bar's clock) fires in the middle of the wait.
    EXPECT_TRUE(ticked);
    // A short wait shows nothing.
    EXPECT_TRUE(waits.goOn(ServerWaitBox::kBoxAfter - Millis(1)));
    EXPECT_TRUE(user.waitingShown.empty());
    waits.ended();
}

TEST_F(ServerWaitBoxTest, AfterASecondTheBoxOffersToGiveUp) {
    QString text, button;
    user.onWaiting = [&](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>()) text = label->text();
        if (auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancelWait"))) button = cancel->text();
    };
    EXPECT_TRUE(waits.goOn(ServerWaitBox::kBoxAfter));
    ASSERT_EQ(user.waitingShown.size(), 1u);
    EXPECT_EQ(text, QStringLiteral("正在等待数据库服务器…"));
    EXPECT_EQ(button, QStringLiteral("取消"));
    EXPECT_EQ(waits.box()->windowTitle(), QStringLiteral("提示"));
    // Shown once per wait, not once per slice.
    EXPECT_TRUE(waits.goOn(ServerWaitBox::kBoxAfter + Millis(40)));
    EXPECT_EQ(user.waitingShown.size(), 1u);
    // The box goes once the windows get control back.
    waits.ended();
    QCoreApplication::processEvents();
    EXPECT_EQ(waits.box(), nullptr);
}

TEST_F(ServerWaitBoxTest, TheBoxSaysWhatIsWaitedForAndCountsTheSeconds) {
    const QString server = QStringLiteral("postgresql://jxc_till@server/jxc");
    const struct {
        const char* name;
        bool connecting;
        const char* says;
    } cases[] = {
        {"an answer", false, "正在等待数据库服务器…"},
        {"a connection", true, "正在连接数据库服务器…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<serverwait::Connecting> connecting;
        if (c.connecting) connecting.emplace(server);
        ASSERT_TRUE(waits.goOn(ServerWaitBox::kBoxAfter));
        ASSERT_NE(waits.box(), nullptr);
        EXPECT_EQ(waits.box()->findChild<QLabel*>()->text(), QString::fromUtf8(c.says));
        const QLabel* name = waits.box()->findChild<QLabel*>(QStringLiteral("waitServer"));
        if (c.connecting) {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("服务器：") + server);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        const QLabel* clock = waits.box()->findChild<QLabel*>(QStringLiteral("waitClock"));
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->text(), QStringLiteral("已等待 1 秒"));
        // The clock goes on with the wait.
        ASSERT_TRUE(waits.goOn(Millis(7980)));
        EXPECT_EQ(clock->text(), QStringLiteral("已等待 7 秒"));
        waits.ended();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(user.waitingShown.size(), 2u);
}

// A long answer comes in pieces, each a wait of its own and none of them a
// second long: together they are one wait, with one box and one clock,
// until the windows get control back.
TEST_F(ServerWaitBoxTest, WaitsOneAfterAnotherAreOneWait) {
    serverwait::TimePoint now{};
    serverwait::setClock([&] { return now; });
    const auto piece = [&](Millis gapBefore) {
        now += gapBefore;
        EXPECT_TRUE(waits.goOn(Millis(0)));
        now += Millis(300);
        EXPECT_TRUE(waits.goOn(Millis(300)));
        waits.ended();
    };
    for (int i = 0; i < 3; ++i) piece(Millis(20));
    EXPECT_TRUE(user.waitingShown.empty());
    piece(Millis(20));  // 1.26 s since the first began
    ASSERT_EQ(user.waitingShown.size(), 1u);
    ASSERT_NE(waits.box(), nullptr);
    EXPECT_EQ(waits.box()->findChild<QLabel*>(QStringLiteral("waitClock"))->text(), QStringLiteral("已等待 1 秒"));
    piece(Millis(20));
    EXPECT_EQ(user.waitingShown.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(waits.box(), nullptr);

    // Waits far apart, with the windows not asked between them (one
    // command after another), are each a wait of their own.
    for (int i = 0; i < 5; ++i) piece(ServerWaitBox::kRunGap + Millis(1));
    EXPECT_EQ(user.waitingShown.size(), 1u);
    // So are commands run one right after another (a script), however
    // near: a slow machine's second of them shows no box.
    for (int i = 0; i < 5; ++i) {
        const lockwait::Scope command;
        piece(Millis(20));
    }
    EXPECT_EQ(user.waitingShown.size(), 1u);
    serverwait::setClock({});
}

// A till has no desktop to give the keyboard back: once the box goes, the
// next scan reaches the field it was typed into before the wait.
TEST_F(ServerWaitBoxTest, TheKeyboardGoesBackWhereItWasOnceTheBoxGoes) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    ASSERT_TRUE(waits.goOn(ServerWaitBox::kBoxAfter));
    ASSERT_NE(waits.box(), nullptr);
    waits.box()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), field) << "the box took the keyboard";
    waits.ended();
    QCoreApplication::processEvents();
    EXPECT_EQ(waits.box(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(ServerWaitBoxTest, CancelOrClosingTheBoxGivesTheWaitUp) {
    const struct {
        const char* name;
        std::function<void(QDialog*)> act;
    } cases[] = {
        {"取消", [](QDialog* box) { box->findChild<QPushButton*>(QStringLiteral("cancelWait"))->click(); }},
        {"closed", [](QDialog* box) { box->reject(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user.onWaiting = [&](QWidget* box) { c.act(static_cast<QDialog*>(box)); };
        EXPECT_FALSE(waits.goOn(ServerWaitBox::kBoxAfter));
        EXPECT_FALSE(waits.goOn(ServerWaitBox::kBoxAfter + Millis(40)));
        // Until the server has stopped, the box says it is stopping.
        ASSERT_NE(waits.box(), nullptr);
        EXPECT_TRUE(waits.box()->isVisible());
        EXPECT_EQ(waits.box()->findChild<QLabel*>()->text(), QStringLiteral("正在取消…"));
        EXPECT_FALSE(waits.box()->findChild<QPushButton*>(QStringLiteral("cancelWait"))->isEnabled());
        waits.ended();
        EXPECT_EQ(waits.box(), nullptr);
        // The next wait starts afresh.
        user.onWaiting = nullptr;
        EXPECT_TRUE(waits.goOn(Millis(0)));
        waits.ended();
    }
    EXPECT_EQ(user.waitingShown.size(), 2u);
}

// A server that takes the connection and then says nothing, at start:
// before any window the box is up, names the server, the windows' event
// loop runs on, and 取消 ends the start with one message.
TEST(StartOnASilentServer, ShowsTheConnectingBoxAndItsCancelEndsTheStart) {
    TestStore store(false);
    servertest::SilentServer silent(store.folder());
    ASSERT_TRUE(silent.listening());
    const QString uri = silent.uri(QStringLiteral("jxc"), QStringLiteral("&connect_timeout=60"));
    writeStoreLink(store.path(), uri);

    ScriptedInteraction user;
    ScopedInteraction installed{user};
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    bool tickedBeforeTheBox = false;
    QString says, server;
    user.onWaiting = [&](QWidget* box) {
        tickedBeforeTheBox = ticked;
        says = box->findChild<QLabel*>()->text();
        if (auto* name = box->findChild<QLabel*>(QStringLiteral("waitServer"))) server = name->text();
        box->findChild<QPushButton*>(QStringLiteral("cancelWait"))->click();
    };
    EXPECT_FALSE(StartProgram());
    ASSERT_EQ(user.waitingShown.size(), 1u);
    EXPECT_TRUE(tickedBeforeTheBox) << "the event loop ran while the server was waited for";
    EXPECT_EQ(says, QStringLiteral("正在连接数据库服务器…"));
    EXPECT_TRUE(server.contains(store.folder())) << server.toStdString();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.contains(QStringLiteral("已取消连接数据库")))
        << user.messages[0].text.toStdString();
    EXPECT_EQ(MainForm, nullptr);
}

// A server named by a host name: the name is looked up while the windows
// live on (libpq's own lookup would stop them for as long as the name
// server takes), and the connection goes to the address found, or, when
// none is, the message names the host.
class HostNameAtStart : public ::testing::Test {
protected:
    void SetUp() override {
        // A server that takes the connection on 127.0.0.1 and never answers.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener_, 4), 0);
        ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length), 0);
        port_ = ntohs(a.sin_port);
        writeStoreLink(
            store_.path(),
            QStringLiteral("postgresql://jxc_till@shop-server.invalid:%1/jxc?connect_timeout=60").arg(port_));
    }
    void TearDown() override {
        pg::setAddressLookup({});
        ::close(listener_);
    }
    bool connectedHere() const {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    TestStore store_{false};
    int listener_ = -1;
    int port_ = 0;
    ScriptedInteraction user;
    ScopedInteraction installed{user};
};

TEST_F(HostNameAtStart, IsLookedUpWithTheWindowsAliveAndItsAddressConnectedTo) {
    std::atomic<bool> ticked{false}, tickedWhileLooking{false};
    QByteArray looked;
    QTimer::singleShot(0, [&] { ticked = true; });
    pg::setAddressLookup([&](const char* host, addrinfo** found) {
        looked = host;
        // The lookup ends only once the windows' event loop has run: a
        // lookup that held it up ends at the limit instead.
        for (int i = 0; i < 3000 && !ticked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tickedWhileLooking = ticked.load();
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        return getaddrinfo("127.0.0.1", nullptr, &hints, found);
    });
    user.onWaiting = [&](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("cancelWait"))->click(); };
    EXPECT_FALSE(StartProgram());
    EXPECT_EQ(looked, QByteArray("shop-server.invalid"));
    EXPECT_TRUE(tickedWhileLooking);
    EXPECT_TRUE(connectedHere()) << "the connection went to the address looked up";
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.contains(QStringLiteral("已取消连接数据库")))
        << user.messages[0].text.toStdString();
}

TEST_F(HostNameAtStart, ThatNoAddressAnswersIsToldByName) {
    pg::setAddressLookup([](const char*, addrinfo**) { return EAI_NONAME; });
    EXPECT_FALSE(StartProgram());
    EXPECT_FALSE(connectedHere());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.contains(QStringLiteral("找不到服务器“shop-server.invalid”")))
        << user.messages[0].text.toStdString();
    EXPECT_EQ(MainForm, nullptr);
}

}  // namespace
