// What a wait for the database server looks like: the windows stay alive,
// after a second a box offers 取消, and 取消 gives the wait up.
#include "platform/ScriptedInteraction.h"
#include "platform/ServerWaitBox.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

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
    waits.ended();
    EXPECT_EQ(waits.box(), nullptr);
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

}  // namespace
