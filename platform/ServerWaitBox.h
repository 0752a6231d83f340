#pragma once
// What the user sees while the store waits for the database server. The
// windows go on painting (the clock ticks) but take no input; after a second
// a small modal box "正在等待数据库服务器…" offers 取消, which gives the
// wait up. The box goes as soon as the wait is over.
#include "db/store/ServerWait.h"

#include <QDialog>
#include <QPointer>

namespace platform {

class ServerWaitBox : public serverwait::Watcher {
public:
    static constexpr serverwait::Millis kBoxAfter{1000};

    ~ServerWaitBox() override;
    bool goOn(serverwait::Millis waited) override;
    void ended() override;

    // The box while it is up, else null.
    QDialog* box() const { return box_; }

private:
    void showBox();

    QPointer<QDialog> box_;
    bool cancelled_ = false;
};

}  // namespace platform
