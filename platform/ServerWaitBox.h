#pragma once
// What the user sees while the store waits for the database server. The
// windows go on painting (the clock ticks) but take no input; after a second
// a small modal box offers 取消, which gives the wait up: "正在等待数据库服务器…",
// or, while a connection is made (the start-up's included, before any
// window), "正在连接数据库服务器…" with the server's name. The box counts
// the seconds waited. A command's waits that follow each other with no
// return to the windows in between (a long answer that comes in pieces)
// count as one: the box shows once they add up to a second, and goes when
// the windows get control back.
#include "db/store/ServerWait.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;

namespace platform {

class ServerWaitBox : public serverwait::Watcher {
public:
    static constexpr serverwait::Millis kBoxAfter{1000};
    // A wait that begins longer than this after the last one ended begins
    // a run of its own; so does one of another command, however soon.
    static constexpr serverwait::Millis kRunGap{250};

    ~ServerWaitBox() override;
    bool goOn(serverwait::Millis waited) override;
    void ended() override;

    // The box while it is up, else null.
    QDialog* box() const { return box_; }
    // The seconds waited as the box shows them.
    static QString clockText(serverwait::Millis waited);

private:
    void showBox(serverwait::Millis waited);
    // The run of waits is over.
    void close();

    QPointer<QDialog> box_;
    QPointer<QLabel> clock_;
    bool cancelled_ = false;
    std::optional<serverwait::TimePoint> runStart_;  // of the run of waits going on
    bool closing_ = false;                           // a wait ended; no other followed yet
    serverwait::TimePoint lastEnd_{};                // when it ended
    unsigned long long runStretch_ = 0;              // the command stretch the run is part of
    std::unique_ptr<QObject> timers_ = std::make_unique<QObject>();
};

}  // namespace platform
