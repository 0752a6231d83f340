// The store's transaction on a server, as the state machine that decides
// what a statement, a COMMIT and a ROLLBACK do with it: every event in every
// state, and what each state answers. What the store then sends is checked
// against a real server with the store's other tests.
#include "db/pg/PgTransactionState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using pg::TransactionState;
using S = TransactionState::State;

constexpr quint64 kOn = 7;  // the connection the transaction's BEGIN went out on

enum class Event { Begin, Begun, Refused, Lost, CommitStarted, Committed, RolledBack, ConnectionMadeAgain };

const char* eventName(Event e) {
    static const char* const names[] = {"Begin",         "Begun",     "Refused",    "Lost",
                                        "CommitStarted", "Committed", "RolledBack", "ConnectionMadeAgain"};
    return names[int(e)];
}

void apply(TransactionState& t, Event e) {
    switch (e) {
        case Event::Begin:
            t.begin();
            break;
        case Event::Begun:
            t.begun("4711", kOn);
            break;
        case Event::Refused:
            t.refused();
            break;
        case Event::Lost:
            t.lost();
            break;
        case Event::CommitStarted:
            t.commitStarted();
            break;
        case Event::Committed:
            t.committed();
            break;
        case Event::RolledBack:
            t.rolledBack();
            break;
        case Event::ConnectionMadeAgain:
            t.connectionMadeAgain();
            break;
    }
}

// The starting points, each reached from a new one by its events.
enum class Start { Idle, BeginPending, Open, Refused, Lost, Committing, CommittingReconnected };

TransactionState reach(Start s) {
    static const std::vector<std::vector<Event>> paths = {
        {},
        {Event::Begin},
        {Event::Begin, Event::Begun},
        {Event::Begin, Event::Begun, Event::Refused},
        {Event::Begin, Event::Begun, Event::Lost},
        {Event::Begin, Event::Begun, Event::CommitStarted},
        {Event::Begin, Event::Begun, Event::CommitStarted, Event::ConnectionMadeAgain},
    };
    TransactionState t;
    for (Event e : paths[size_t(s)]) apply(t, e);
    return t;
}

const char* startName(Start s) {
    static const char* const names[] = {"Idle",       "BeginPending",         "Open", "Refused", "Lost",
                                        "Committing", "CommittingReconnected"};
    return names[int(s)];
}

struct Step {
    Start from;
    Event event;
    S to;
    quint64 on;  // of the state reached
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << startName(s.from) << " --" << eventName(s.event) << "--> " << pg::stateName(s.to) << " on " << s.on;
}

class PgTransactionStep : public testing::TestWithParam<Step> {};

TEST_P(PgTransactionStep, Reaches) {
    const Step& s = GetParam();
    TransactionState t = reach(s.from);
    apply(t, s.event);
    EXPECT_STREQ(pg::stateName(t.state()), pg::stateName(s.to));
    EXPECT_EQ(t.on(), s.on);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PgTransactionStep, testing::Values(
    // Nothing of a transaction is on the server: only begin moves it.
    Step{Start::Idle, Event::Begin, S::BeginPending, 0},
    Step{Start::Idle, Event::Begun, S::Idle, 0},
    Step{Start::Idle, Event::Refused, S::Idle, 0},
    Step{Start::Idle, Event::Lost, S::Idle, 0},
    Step{Start::Idle, Event::CommitStarted, S::Idle, 0},
    Step{Start::Idle, Event::Committed, S::Idle, 0},
    Step{Start::Idle, Event::RolledBack, S::Idle, 0},
    Step{Start::Idle, Event::ConnectionMadeAgain, S::Idle, 0},
    // BEGIN not sent yet: a write cannot have been refused or lost, and a
    // connection made again before it loses nothing.
    Step{Start::BeginPending, Event::Begin, S::BeginPending, 0},
    Step{Start::BeginPending, Event::Begun, S::Open, kOn},
    Step{Start::BeginPending, Event::Refused, S::BeginPending, 0},
    Step{Start::BeginPending, Event::Lost, S::BeginPending, 0},
    Step{Start::BeginPending, Event::CommitStarted, S::BeginPending, 0},
    Step{Start::BeginPending, Event::Committed, S::Idle, 0},
    Step{Start::BeginPending, Event::RolledBack, S::Idle, 0},
    Step{Start::BeginPending, Event::ConnectionMadeAgain, S::BeginPending, 0},
    // A refusal: the server rolled it back itself. A loss: it is still
    // there to roll back. A new connection took it away.
    Step{Start::Open, Event::Begin, S::BeginPending, 0},
    Step{Start::Open, Event::Begun, S::Open, kOn},
    Step{Start::Open, Event::Refused, S::Failed, 0},
    Step{Start::Open, Event::Lost, S::Failed, kOn},
    Step{Start::Open, Event::CommitStarted, S::Committing, kOn},
    Step{Start::Open, Event::Committed, S::Idle, 0},
    Step{Start::Open, Event::RolledBack, S::Idle, 0},
    Step{Start::Open, Event::ConnectionMadeAgain, S::Failed, 0},
    // Failed stays failed till it ends.
    Step{Start::Refused, Event::Begun, S::Failed, 0},
    Step{Start::Refused, Event::Lost, S::Failed, 0},
    Step{Start::Refused, Event::CommitStarted, S::Failed, 0},
    Step{Start::Refused, Event::RolledBack, S::Idle, 0},
    Step{Start::Refused, Event::Begin, S::BeginPending, 0},
    Step{Start::Lost, Event::Refused, S::Failed, 0},
    Step{Start::Lost, Event::Lost, S::Failed, kOn},
    Step{Start::Lost, Event::CommitStarted, S::Failed, kOn},
    Step{Start::Lost, Event::ConnectionMadeAgain, S::Failed, 0},
    Step{Start::Lost, Event::RolledBack, S::Idle, 0},
    // A COMMIT whose connection broke may still turn out committed.
    Step{Start::Lost, Event::Committed, S::Idle, 0},
    Step{Start::Committing, Event::Begun, S::Committing, kOn},
    Step{Start::Committing, Event::Refused, S::Failed, 0},
    Step{Start::Committing, Event::Lost, S::Failed, kOn},
    Step{Start::Committing, Event::CommitStarted, S::Committing, kOn},
    Step{Start::Committing, Event::Committed, S::Idle, 0},
    Step{Start::Committing, Event::RolledBack, S::Idle, 0},
    Step{Start::Committing, Event::ConnectionMadeAgain, S::Committing, 0},
    Step{Start::CommittingReconnected, Event::Committed, S::Idle, 0},
    Step{Start::CommittingReconnected, Event::RolledBack, S::Idle, 0},
    Step{Start::CommittingReconnected, Event::Lost, S::Failed, 0}),
    [](const testing::TestParamInfo<Step>& i) {
        return std::string(startName(i.param.from)) + "_" + eventName(i.param.event);
    });
// clang-format on

// What each state answers, on the connection its BEGIN went out on (serial
// kOn) while it works, on one made since, and on a broken one.
struct Answers {
    Start in;
    bool commandBeginsAtStatement;
    bool beginGoesWithStatement;
    bool refusesStatements;
    bool maySendLater;      // on connection kOn, working
    bool mustSendRollback;  // on connection kOn, working
};

std::ostream& operator<<(std::ostream& os, const Answers& a) { return os << startName(a.in); }

class PgTransactionAnswers : public testing::TestWithParam<Answers> {};

TEST_P(PgTransactionAnswers, InEachState) {
    const Answers& a = GetParam();
    const TransactionState t = reach(a.in);
    EXPECT_EQ(t.commandBeginsAtStatement(), a.commandBeginsAtStatement);
    EXPECT_EQ(t.beginGoesWithStatement(), a.beginGoesWithStatement);
    EXPECT_EQ(t.refusesStatements(), a.refusesStatements);
    EXPECT_EQ(t.maySendLater(kOn, true), a.maySendLater);
    EXPECT_EQ(t.mustSendRollback(kOn, true), a.mustSendRollback);
    // Nothing goes to a connection made since, nor to a broken one: the
    // server ended the transaction with the connection it was on.
    for (const auto& [serial, ok] : {std::pair{kOn + 1, true}, std::pair{kOn, false}, std::pair{quint64(0), true}}) {
        EXPECT_FALSE(t.maySendLater(serial, ok)) << serial << ok;
        EXPECT_FALSE(t.mustSendRollback(serial, ok)) << serial << ok;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PgTransactionAnswers, testing::Values(
    //      state                         begins  BEGIN  refuses  later  ROLLBACK
    Answers{Start::Idle,                  true,   false, false,   false, false},
    Answers{Start::BeginPending,          true,   true,  false,   false, false},
    Answers{Start::Open,                  false,  false, false,   true,  true},
    Answers{Start::Refused,               false,  false, true,    false, false},
    Answers{Start::Lost,                  false,  false, true,    false, true},
    Answers{Start::Committing,            false,  false, false,   true,  true},
    Answers{Start::CommittingReconnected, false,  false, false,   false, false}),
    [](const testing::TestParamInfo<Answers>& i) { return std::string(startName(i.param.in)); });
// clang-format on

// The id BEGIN gave, and whether the transaction wrote, last as long as it
// does; a new one starts without either.
TEST(PgTransactionState, KeepsItsIdAndWritesTillItEnds) {
    for (Event end : {Event::Committed, Event::RolledBack, Event::Begin}) {
        SCOPED_TRACE(eventName(end));
        TransactionState t;
        t.begin();
        t.begun("4711", kOn);
        t.noteWrite();
        t.commitStarted();
        t.lost();
        EXPECT_EQ(t.xid(), QByteArray("4711"));
        EXPECT_TRUE(t.wrote());
        apply(t, end);
        EXPECT_FALSE(t.wrote());
        if (end == Event::Begin) {
            EXPECT_TRUE(t.xid().isEmpty());
        }
    }
    // A statement BEGIN went with failed, leaving the transaction open on
    // the server without its id.
    TransactionState t;
    t.begin();
    t.begun({}, kOn);
    EXPECT_EQ(t.state(), S::Open);
    EXPECT_TRUE(t.xid().isEmpty());
    EXPECT_TRUE(t.mustSendRollback(kOn, true));
}

}  // namespace
