#pragma once
// What the user sees while the store waits for the database server. The
// windows go on painting (the clock ticks) but take no input; after a second
// a small modal box offers 取消, which gives the wait up: "正在等待数据库服务器…",
// or, while a connection is made (the start-up's included, before any
// window), "正在连接数据库服务器…" with the server's name. The box counts
// the seconds waited, and goes as soon as the wait is over.
#include "db/store/ServerWait.h"

#include <QDialog>
#include <QPointer>

class QLabel;

namespace platform {

class ServerWaitBox : public serverwait::Watcher {
public:
    static constexpr serverwait::Millis kBoxAfter{1000};

    ~ServerWaitBox() override;
    bool goOn(serverwait::Millis waited) override;
    void ended() override;

    // The box while it is up, else null.
    QDialog* box() const { return box_; }
    // The seconds waited as the box shows them.
    static QString clockText(serverwait::Millis waited);

private:
    void showBox(serverwait::Millis waited);

    QPointer<QDialog> box_;
    QPointer<QLabel> clock_;
    bool cancelled_ = false;
};

}  // namespace platform
