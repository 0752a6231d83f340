// Queries on the same statement share one snapshot until one of them writes;
// a query opened unread reads its rows only when something looks at them, and
// a deferred one reads them as they were at its opening.
#include "TestStore.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "core/Errors.h"
#include "db/sqlite/Sqlite.h"

#include <functional>
#include <memory>

namespace {

struct Window {
    TADOConnection conn;
    TADOQuery q{&conn};
    explicit Window(const QString& sql = QStringLiteral("select * from jxc")) {
        conn.setConnectionString(connstr::shortForm());
        q.SQL.Add(sql);
    }
    QStringList codes() {
        QStringList out;
        const int col = q.fieldIndex(QStringLiteral("商品编号"));
        for (int r = 0; r < q.RecordCount(); ++r) out << q.cellText(r, col);
        return out;
    }
    void append(const QString& code) {
        q.Append();
        q.FieldByName(QStringLiteral("商品编号")).SetAsString(code);
        q.Post();
    }
};

class SharedSnapshot : public ::testing::Test {
protected:
    void SetUp() override { store.exec(QStringLiteral("INSERT INTO jxc (商品编号) VALUES ('1'),('2'),('3')")); }
    TestStore store;
};

// Each case writes through window a; b opened the same rows before.
struct WriteCase {
    const char* name;
    void (*write)(Window& a);
    QStringList a, b;
};

TEST_F(SharedSnapshot, AWriteIsSeenOnlyByTheQueryThatWroteIt) {
    const WriteCase cases[] = {
        {"append", [](Window& a) { a.append("4"); }, {"1", "2", "3", "4"}, {"1", "2", "3"}},
        {"edit",
         [](Window& a) {
             a.q.SetRecNo(2);
             a.q.Edit();
             a.q.FieldByName("商品编号").SetAsString("二");
             a.q.Post();
         },
         {"1", "二", "3"},
         {"1", "2", "3"}},
        {"delete",
         [](Window& a) {
             a.q.SetRecNo(1);
             a.q.Delete();
         },
         {"2", "3"},
         {"1", "2", "3"}},
    };
    for (const WriteCase& c : cases) {
        store.exec(QStringLiteral("DELETE FROM jxc; INSERT INTO jxc (商品编号) VALUES ('1'),('2'),('3')"));
        Window a, b;
        a.q.Open();
        b.q.Open();
        c.write(a);
        EXPECT_EQ(a.codes(), c.a) << c.name;
        EXPECT_EQ(b.codes(), c.b) << c.name;
        // b's own append after a's lands after b's rows, not after a's.
        b.append("9");
        EXPECT_EQ(b.codes(), c.b + QStringList{"9"}) << c.name;
        EXPECT_EQ(a.codes(), c.a) << c.name;
        // A query opened after the writes reads the store as it is now.
        Window fresh;
        fresh.q.Open();
        EXPECT_EQ(fresh.codes(), QStringList(c.a) << "9") << c.name;
    }
}

TEST_F(SharedSnapshot, AChangeByAnotherProgramIsReadByTheNextOpen) {
    Window a, b;
    a.q.Open();
    store.exec(QStringLiteral("UPDATE jxc SET 商品编号='x' WHERE 商品编号='1'"));
    b.q.Open();
    EXPECT_EQ(a.codes(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(b.codes(), (QStringList{"x", "2", "3"}));
}

TEST_F(SharedSnapshot, ARolledBackWriteIsNotHandedToALaterOpen) {
    Window a;
    a.q.Open();
    {
        StoreTransaction tx(a.conn.handle());
        a.append("4");
        Window during;
        during.q.Open();  // sees the write of its own transaction
        EXPECT_EQ(during.codes().size(), 4);
    }
    EXPECT_EQ(a.codes(), (QStringList{"1", "2", "3"}));
    Window after;
    after.q.Open();
    EXPECT_EQ(after.codes(), (QStringList{"1", "2", "3"}));
}

TEST_F(SharedSnapshot, UnreadQueryReadsItsRowsWhenLookedAt) {
    Window a;
    a.q.OpenUnread();
    EXPECT_TRUE(a.q.Active());
    EXPECT_EQ(a.q.GetFieldNames().size(), 17);
    store.exec(QStringLiteral("INSERT INTO jxc (商品编号) VALUES ('4')"));
    EXPECT_EQ(a.q.RecordCount(), 4);
    EXPECT_EQ(a.q.FieldByName("商品编号").AsString(), "1");

    Window bad(QStringLiteral("select * from nosuchtable"));
    EXPECT_THROW(bad.q.OpenUnread(), EDatabaseError);
    EXPECT_FALSE(bad.q.Active());
}

// Whatever this program writes between a deferred opening and the first
// look, the deferred query shows what a query read at its opening shows.
struct DeferredCase {
    const char* name;
    const char* writerSql;
    std::function<void(Window& writer)> write;
    bool readBeforeLook;  // the write had to read the deferred rows first
};

TEST_F(SharedSnapshot, DeferredQueryShowsTheRowsOfItsOpening) {
    auto edit = [](Window& w) {
        w.q.SetRecNo(2);
        w.q.Edit();
        w.q.FieldByName("商品编号").SetAsString("二");
        w.q.Post();
    };
    const DeferredCase cases[] = {
        {"append", "select * from jxc", [](Window& w) { w.append("4"); }, true},
        {"edit", "select * from jxc", edit, true},
        {"delete", "select * from jxc",
         [](Window& w) {
             w.q.SetRecNo(1);
             w.q.Delete();
         },
         true},
        {"rolled back append", "select * from jxc",
         [](Window& w) {
             StoreTransaction tx(w.conn.handle());
             w.append("4");
         },
         true},
        {"append under a where", "select * from jxc where 商品编号 <> '1'", [](Window& w) { w.append("4"); }, true},
        {"other table", "select * from xsmx", [](Window& w) { w.append("4"); }, false},
        {"nothing", "select * from jxc", [](Window&) {}, false},
    };
    for (const DeferredCase& c : cases) {
        store.exec(QStringLiteral("DELETE FROM jxc; INSERT INTO jxc (商品编号) VALUES ('1'),('2'),('3')"));
        Window deferred, eager, writer(QString::fromUtf8(c.writerSql));
        writer.q.Open();
        deferred.q.OpenDeferred();
        eager.q.Open();
        EXPECT_FALSE(deferred.q.rowsHeld()) << c.name;
        c.write(writer);
        EXPECT_EQ(deferred.q.rowsHeld(), c.readBeforeLook) << c.name;
        EXPECT_EQ(deferred.codes(), eager.codes()) << c.name;
        EXPECT_EQ(deferred.codes(), (QStringList{"1", "2", "3"})) << c.name;
        EXPECT_EQ(deferred.q.RecNo(), 1) << c.name;
    }
}

TEST_F(SharedSnapshot, DeferredQueryOpenedInATransactionReadsAtOnce) {
    Window writer, deferred;
    writer.q.Open();
    {
        StoreTransaction tx(writer.conn.handle());
        writer.append("4");
        deferred.q.OpenDeferred();
        EXPECT_TRUE(deferred.q.rowsHeld());
    }
    // Read before the rollback, as an eager query would have been.
    EXPECT_EQ(deferred.codes(), (QStringList{"1", "2", "3", "4"}));
}

// The rows of an unread query are only read when something looks; a write
// elsewhere does not make them be read.
TEST_F(SharedSnapshot, UnreadQueryIsNotReadByAWrite) {
    Window unread, writer;
    unread.q.OpenUnread();
    writer.q.Open();
    writer.append("4");
    EXPECT_FALSE(unread.q.rowsHeld());
    EXPECT_EQ(unread.codes(), (QStringList{"1", "2", "3", "4"}));
}

}  // namespace
