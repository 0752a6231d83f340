// Asking a query what it holds never reads the store: rows opened unread are
// read by a command (a move, an edit, FieldByName, the count, a look), once.
// A deferred query the store still lists may go at any time.
#include "TestStore.h"
#include "TestWindow.h"

#include "db/access/ADOQuery.h"

#include <memory>

namespace {

// Counts every read reported through the query's static read hook while the object lives. The
// destructor clears the hook, so reads in a later test never reach a counter that is gone.
struct ReadCount {
    int reads = 0;
    ReadCount() {
        TADOQuery::setReadHook([this](const QString&, int) { ++reads; });
    }
    ~ReadCount() { TADOQuery::setReadHook({}); }
};

class QueryLook : public ::testing::Test {
protected:
    // Three rows give the count of 3 that each command in the next test must find after its single
    // read.
    void SetUp() override { store.exec(QStringLiteral("INSERT INTO jxc (商品编号) VALUES ('1'),('2'),('3')")); }
    TestStore store;
};

TEST_F(QueryLook, GettersOfAnUnreadQueryReadNothing) {
    TestWindow w;
    ReadCount log;
    w.q.OpenUnread();
    // Taken as const so only the read-only getters can be called; each must answer from the unread
    // state, with no row, both ends true and an empty content key, without reading.
    const TADOQuery& q = w.q;
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(q.currentIndex(), -1);
    EXPECT_EQ(q.contentKey(), QString());
    EXPECT_EQ(q.fieldIndex(QStringLiteral("商品编号")), 0);
    EXPECT_FALSE(q.rowsHeld());
    EXPECT_EQ(log.reads, 0);
}

struct LookCase {
    const char* name;
    void (*look)(TADOQuery& q);
};

TEST_F(QueryLook, EachCommandThatWorksOnRowsReadsThemOnce) {
    const LookCase cases[] = {
        {"count", [](TADOQuery& q) { q.RecordCount(); }},
        {"fetchRows", [](TADOQuery& q) { q.fetchRows(); }},
        {"first", [](TADOQuery& q) { q.First(); }},
        {"next", [](TADOQuery& q) { q.Next(); }},
        {"record number", [](TADOQuery& q) { q.SetRecNo(2); }},
        {"field", [](TADOQuery& q) { q.FieldByName(QStringLiteral("商品编号")); }},
        {"edit",
         [](TADOQuery& q) {
             q.Edit();
             q.Cancel();
         }},
    };
    for (const LookCase& c : cases) {
        TestWindow w;
        ReadCount log;
        w.q.OpenUnread();
        // Each command runs twice: the second call must find the rows already held, so the count
        // stays at one.
        c.look(w.q);
        c.look(w.q);
        EXPECT_EQ(log.reads, 1) << c.name;
        EXPECT_TRUE(w.q.rowsHeld()) << c.name;
        EXPECT_EQ(w.q.recordCount(), 3) << c.name;
    }
}

TEST_F(QueryLook, ADeferredQueryThatWentIsLeftOutOfTheNextWrite) {
    TestWindow writer;
    writer.q.Open();
    auto gone = std::make_unique<TestWindow>();
    gone->q.OpenDeferred();
    TestWindow kept;
    kept.q.OpenDeferred();
    // The deferred query goes while the store still lists it; the write that follows must skip it
    // and still bring the kept query its rows.
    gone.reset();
    writer.q.Append();
    writer.set("商品编号", QStringLiteral("4"));
    writer.q.Post();
    EXPECT_TRUE(kept.q.rowsHeld());
    EXPECT_EQ(kept.q.RecordCount(), 3);
}

TEST_F(QueryLook, CancelAllPendingLeavesQueriesThatWentAlone) {
    auto gone = std::make_unique<TestWindow>();
    gone->q.Open();
    gone->q.Edit();
    TestWindow kept;
    kept.q.Open();
    kept.q.Edit();
    gone.reset();
    TADOQuery::CancelAllPending();
    EXPECT_EQ(kept.q.state(), TADOQuery::State::Browse);
}

}  // namespace
