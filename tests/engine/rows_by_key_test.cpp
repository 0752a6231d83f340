// A query of every row of a table reads its rows' keys and sums at the
// opening, and the cells of rows further down as they are first looked at:
// what it shows is what a read of every row shows, chunk boundaries, gaps in
// the keys and rows changed since included.
#include "TestStore.h"
#include "TestWindow.h"

#include "core/Errors.h"
#include "core/TenThousandths.h"
#include "db/access/ADOQuery.h"
#include "db/store/Store.h"

#include <functional>
#include <vector>

namespace {

constexpr int kRows = 3000;  // several chunks
const QString kWhole = QStringLiteral("select * from xsmx");
// The same rows by a statement that is read whole at the opening.
const QString kEager = QStringLiteral("select * from xsmx where 销售单价 >= 0 or 销售单价 is null");

struct ReadLog {
    std::vector<std::pair<QString, int>> reads;
    ReadLog() {
        TADOQuery::setReadHook([this](const QString& sql, int rows) { reads.emplace_back(sql, rows); });
    }
    ~ReadLog() { TADOQuery::setReadHook({}); }
    int chunkReads() const {
        int n = 0;
        for (const auto& r : reads) n += r.first.contains(QStringLiteral("rowid >= ?1")) ? 1 : 0;
        return n;
    }
};

class RowsByKey : public ::testing::Test {
protected:
    void SetUp() override {
        QString values;
        for (int i = 1; i <= kRows; ++i) {
            if (i > 1) values += ',';
            // Decimal fractions that drift when added as doubles, and empty cells.
            const QString price = i % 11 == 0 ? QStringLiteral("NULL") : QString::number(i % 13) + ".1";
            values += QStringLiteral("('C%1','名称%1',%2,%3,%4)").arg(i).arg(price).arg(i % 7).arg(i * 0.1, 0, 'f', 1);
        }
        store.exec("INSERT INTO xsmx (商品编号,商品名称,销售单价,销售数量,销售金额) VALUES " + values);
        // Gaps in the keys, one of them at a chunk's edge.
        store.exec(QStringLiteral("DELETE FROM xsmx WHERE rowid % 97 = 0 OR rowid = 513"));
    }
    static std::vector<QStringList> cells(TADOQuery& q) {
        std::vector<QStringList> out;
        for (int r = 0; r < q.RecordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < q.fieldCount(); ++c)
                row << (q.cellIsNull(r, c) ? QStringLiteral("<null>") : q.cellText(r, c));
            out.push_back(row);
        }
        return out;
    }
    TestStore store;
};

TEST_F(RowsByKey, ShowWhatAWholeReadShowsInAnyOrderOfLooking) {
    TestWindow eager(kEager);
    eager.q.Open();
    const std::vector<QStringList> expected = cells(eager.q);
    ASSERT_EQ(int(expected.size()), kRows - kRows / 97 - 1);

    TestWindow lazy(kWhole);
    ReadLog log;
    lazy.q.Open();
    EXPECT_EQ(lazy.q.RecordCount(), int(expected.size()));
    EXPECT_EQ(log.reads.size(), 1u) << "the opening is one read";
    EXPECT_EQ(log.chunkReads(), 0);
    // From the bottom up, then a row in the middle: each its own chunk.
    const int col = lazy.q.fieldIndex(QStringLiteral("商品编号"));
    for (const int r : {int(expected.size()) - 600, 1500, 600}) {
        EXPECT_EQ(lazy.q.cellText(r, col), expected[size_t(r)][col]) << r;
    }
    EXPECT_EQ(log.chunkReads(), 3);
    EXPECT_EQ(cells(lazy.q), expected);
    // A pass over every row reads on in growing chunks, not one per row.
    EXPECT_LE(log.chunkReads(), 8);
}

// The sums read at the opening, and as they follow this program's writes
// and what it catches up with, equal the rows' sums by the footer's rule,
// so that no footer ever needs to read every row for them.
TEST_F(RowsByKey, SumsReadAtTheOpeningEqualTheSumsOfTheRowsAndFollowEveryChange) {
    TestWindow lazy(kWhole), other(kWhole);
    lazy.q.Open();
    const auto sumsHold = [&](const char* after) {
        for (const char* field : {"销售单价", "销售数量", "销售金额"}) {
            const int col = lazy.q.fieldIndex(QString::fromUtf8(field));
            long double byRow = 0;
            for (int r = 0; r < lazy.q.RecordCount(); ++r) {
                bool ok = false;
                const double v = lazy.q.cellNumber(r, col, &ok);
                if (ok) byRow += tenthousandths::of(v);
            }
            const std::optional<long double> held = lazy.q.heldSum(col);
            ASSERT_TRUE(held.has_value()) << field << " " << after;
            EXPECT_EQ(*held, byRow) << field << " " << after;
        }
    };
    sumsHold("the opening");
    EXPECT_FALSE(lazy.q.heldSum(lazy.q.fieldIndex(QStringLiteral("商品编号"))).has_value()) << "a text column";

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"an edit",
         [&] {
             lazy.q.SetRecNo(3);
             lazy.q.Edit();
             lazy.set("销售金额", QStringLiteral("1000.05"));
             lazy.set("销售单价", QString());
             lazy.q.Post();
         }},
        {"an appended row",
         [&] {
             lazy.q.Append();
             lazy.set("商品编号", QStringLiteral("新"));
             lazy.set("销售数量", QStringLiteral("2.5"));
             lazy.q.Post();
         }},
        {"a deletion",
         [&] {
             lazy.q.SetRecNo(1000);
             lazy.q.Delete();
         }},
        {"another window's edit, taken in by a catch-up",
         [&] {
             other.q.Open();
             other.q.SetRecNo(2000);
             other.q.Edit();
             other.set("销售单价", QStringLiteral("7.77"));
             other.q.Post();
             lazy.q.CatchUp();
         }},
        {"another window's edit, taken in by opening again",
         [&] {
             other.q.SetRecNo(20);
             other.q.Edit();
             other.set("销售数量", QStringLiteral("-3"));
             other.q.Post();
             lazy.q.Close();
             lazy.q.Open();
         }},
    };
    for (const auto& c : changes) {
        c.change();
        sumsHold(c.what);
    }
}

TEST_F(RowsByKey, ARowThisProgramWroteBeforeItWasLookedAtShowsAsWrittenAndNamesNoChanges) {
    TestWindow lazy(kWhole), writer(QStringLiteral("select * from xsmx where 商品编号 = 'C2000'"));
    lazy.q.Open();
    const QString before = lazy.q.contentKey();
    ASSERT_FALSE(before.isEmpty());
    writer.q.Open();
    writer.q.Edit();
    writer.set("销售金额", QStringLiteral("7"));
    writer.q.Post();
    lazy.q.CatchUp();
    // Its figures before the write were never read: the change cannot be
    // told row by row, so whoever followed the rows works them out anew.
    EXPECT_EQ(lazy.q.changesSince(before), nullptr);
    const int at = 2000 - 2000 / 97 - 2;  // the rows before C2000 that were deleted: 20 by 97, and 513
    EXPECT_EQ(lazy.q.cellText(at, lazy.q.fieldIndex(QStringLiteral("商品编号"))), QStringLiteral("C2000"));
    EXPECT_EQ(lazy.q.cellText(at, lazy.q.fieldIndex(QStringLiteral("销售金额"))), QStringLiteral("7"));
}

// On a file the opening reads the first and the last rows and holds the
// rows between by their number: their keys come when something first asks
// for one, as they were at the opening, whatever this program wrote since
// (another window deleting one of them, or deleting the last rows and adding
// one, which takes a key of theirs again, or a key among those between). Until the query catches up, the
// rows are where they were; after, they are what a whole read shows.
TEST_F(RowsByKey, RowsHeldByTheirNumberComeAsTheyWereAtTheOpening) {
    const struct {
        const char* what;
        QString rows;  // the rows another window deletes
        bool addsOne;
    } cases[] = {
        {"a row between deleted", QStringLiteral("where 商品编号 = 'C1500'"), false},
        {"the last rows deleted, one added", QStringLiteral("where rowid > 2990"), true},
        {"a row between and the last deleted, one added", QStringLiteral("where rowid = 1500 or rowid >= 2999"), true},
        // The key added (2425, deleted before the opening) is one of those
        // between, not there at the opening.
        {"the last rows and some before them deleted, one added", QStringLiteral("where rowid > 2424"), true},
    };
    const int code = 0;
    for (const auto& c : cases) {
        TestWindow eager(kEager), lazy(kWhole), writer("select * from xsmx " + c.rows), adder(kEager);
        eager.q.Open();
        const std::vector<QStringList> before = cells(eager.q);
        eager.q.Close();
        ReadLog log;
        lazy.q.Open();
        const int rows = lazy.q.RecordCount();
        ASSERT_EQ(rows, int(before.size())) << c.what;
        writer.q.Open();
        std::vector<QString> gone;
        while (writer.q.RecordCount() > 0) {
            gone.push_back(writer.get("商品编号"));
            writer.q.Delete();
        }
        ASSERT_FALSE(gone.empty()) << c.what;
        if (c.addsOne) {
            adder.q.Open();
            adder.q.Append();
            adder.set("商品编号", QStringLiteral("新"));
            adder.q.Post();
        }
        const size_t readsBefore = log.reads.size();
        for (int r = 0; r < rows; ++r) {
            const QString was = before[size_t(r)][code];
            const bool deleted = std::find(gone.begin(), gone.end(), was) != gone.end();
            if (deleted) {
                // Read now, it is gone; held at the opening, it is as read then.
                if (!lazy.q.cellIsNull(r, code)) EXPECT_EQ(lazy.q.cellText(r, code), was) << c.what << " " << r;
            } else {
                ASSERT_EQ(lazy.q.cellText(r, code), was) << c.what << " " << r;
            }
        }
        EXPECT_GT(log.reads.size(), readsBefore) << c.what << ": the rows between were read when looked at";
        EXPECT_EQ(lazy.q.RecordCount(), rows) << c.what;
        lazy.q.CatchUp();
        eager.q.Open();
        EXPECT_EQ(cells(lazy.q), cells(eager.q)) << c.what;
        // The table as it was, for the next case.
        store.exec(QStringLiteral("DELETE FROM xsmx"));
        SetUp();
    }
}

// Every row before those held by their number deleted by this program and
// caught up with: the rows between still come, from the first key on.
TEST_F(RowsByKey, RowsHeldByTheirNumberComeWhenNoRowIsLeftBeforeThem) {
    TestWindow lazy(kWhole), writer(QStringLiteral("select * from xsmx where rowid <= 518")), eager(kEager);
    lazy.q.Open();
    writer.q.Open();
    ASSERT_EQ(writer.q.RecordCount(), 512) << "the first rows, as the opening reads them";
    while (writer.q.RecordCount() > 0) writer.q.Delete();
    lazy.q.CatchUp();
    eager.q.Open();
    EXPECT_EQ(cells(lazy.q), cells(eager.q));
}

// Rows read inside a transaction that rolls back a deletion made before
// them come back with the catch-up, in their place.
TEST_F(RowsByKey, RowsReadInsideATransactionThatRollsBackAreCaughtUpWith) {
    TestWindow writer(QStringLiteral("select * from xsmx where 商品编号 = 'C1500'")), lazy(kWhole), eager(kEager);
    Store& handle = *lazy.conn.handle();
    handle.begin();
    writer.q.Open();
    writer.q.Delete();
    lazy.q.Open();
    handle.rollback();
    lazy.q.CatchUp();
    eager.q.Open();
    EXPECT_EQ(lazy.q.RecordCount(), eager.q.RecordCount());
    EXPECT_EQ(cells(lazy.q), cells(eager.q));
}

// A row this window wrote, then reached by a chunk read for the rows around
// it, is still a base for the sums: only rows the read fills are as stored now.
TEST_F(RowsByKey, ARowWrittenHereAndReachedByALaterReadStaysABaseForTheSums) {
    TestWindow lazy(kWhole);
    lazy.q.Open();
    const int amount = lazy.q.fieldIndex(QStringLiteral("销售金额"));
    const int row = lazy.q.RecordCount() - 450;  // among the last rows, in a chunk with rows before them
    const auto write = [&](const QString& value) {
        lazy.q.SetRecNo(row + 1);
        lazy.q.Edit();
        lazy.set("销售金额", value);
        lazy.q.Post();
    };
    write(QStringLiteral("5"));
    ASSERT_TRUE(lazy.q.heldSum(amount).has_value());
    // A chunk from a row before it that reaches it.
    EXPECT_FALSE(lazy.q.cellText(row - 200, amount).isEmpty());
    write(QStringLiteral("6"));
    EXPECT_TRUE(lazy.q.heldSum(amount).has_value());
}

// A row another window wrote after the sums were taken, and first looked
// at after that, shows as stored; but what it holds is no base to follow
// the sums from: a catch-up or a write of it leaves them to be summed anew.
class RowLookedAtAfterAWrite : public RowsByKey {
protected:
    void SetUp() override {
        RowsByKey::SetUp();
        lazy.q.Open();
        amount = lazy.q.fieldIndex(QStringLiteral("销售金额"));
        ASSERT_TRUE(lazy.q.heldSum(amount).has_value());
        writer.q.Open();
        writer.q.Edit();
        writer.set("销售金额", QStringLiteral("7"));
        writer.q.Post();
        EXPECT_EQ(lazy.q.cellText(at, amount), QStringLiteral("7"));
    }
    TestWindow lazy{kWhole}, writer{QStringLiteral("select * from xsmx where 商品编号 = 'C2000'")};
    const int at = 2000 - 2000 / 97 - 2;  // the rows before C2000 that were deleted: 20 by 97, and 513
    int amount = -1;
};

TEST_F(RowLookedAtAfterAWrite, AndCaughtUpWithIsNoBaseForTheSums) {
    const QString before = lazy.q.contentKey();
    lazy.q.CatchUp();
    EXPECT_FALSE(lazy.q.heldSum(amount).has_value());
    EXPECT_EQ(lazy.q.changesSince(before), nullptr);
    EXPECT_EQ(lazy.q.cellText(at, amount), QStringLiteral("7"));
}

TEST_F(RowLookedAtAfterAWrite, AndWrittenAgainIsNoBaseForTheSums) {
    int posted = 0;
    const int listening = lazy.q.subscribe([&](DataSetEvent e) {
        if (e != DataSetEvent::Posted) return;
        ++posted;
        EXPECT_FALSE(lazy.q.tellsPreviousRow()) << "what the row held is no base for a footer";
    });
    lazy.q.SetRecNo(at + 1);
    lazy.q.Edit();
    lazy.set("销售金额", QStringLiteral("9"));
    lazy.q.Post();
    lazy.q.unsubscribe(listening);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(lazy.q.heldSum(amount).has_value());
}

// Rows another program deleted are not shown as if they were there: on a
// server, whose keys come with the change log that names the deleted row,
// the row reads empty in its place; on a file, whose change the log cannot
// name, the rows between the first and the last come as they are now, in
// order, and the place the deleted row leaves reads empty, as near their end
// as the keys leave room. The number of rows holds until they are read again.
TEST_F(RowsByKey, ARowAnotherProgramDeletedBeforeItWasLookedAtReadsEmptyUntilTheRowsAreReadAgain) {
    TestWindow lazy(kWhole);
    lazy.q.Open();
    const int rows = lazy.q.RecordCount();
    store.exec(QStringLiteral("DELETE FROM xsmx WHERE 商品编号 = 'C1500'"));
    const int at = 1500 - 1500 / 97 - 2;
    const int code = lazy.q.fieldIndex(QStringLiteral("商品编号"));
    EXPECT_EQ(lazy.q.cellText(at - 1, code), QStringLiteral("C1499"));
    const bool everyKeyRead = !store.database().isEmpty();
    if (everyKeyRead) {
        EXPECT_TRUE(lazy.q.cellIsNull(at, code));
        EXPECT_EQ(lazy.q.cellText(at + 1, code), QStringLiteral("C1501"));
    } else {
        EXPECT_EQ(lazy.q.cellText(at, code), QStringLiteral("C1501"));
        int empty = 0;
        for (int r = 0; r < rows; ++r) empty += lazy.q.cellIsNull(r, code) ? 1 : 0;
        EXPECT_EQ(empty, 1);
    }
    EXPECT_EQ(lazy.q.RecordCount(), rows);
    lazy.q.Close();
    lazy.q.Open();
    EXPECT_EQ(lazy.q.RecordCount(), rows - 1);
    EXPECT_EQ(lazy.q.cellText(at, code), QStringLiteral("C1501"));
}

TEST_F(RowsByKey, AChunkTheStoreRefusesFailsEveryLaterLookWithoutAskingAgain) {
    TestWindow lazy(kWhole);
    lazy.q.Open();
    store.exec(QStringLiteral("ALTER TABLE xsmx RENAME TO xsmx_gone"));
    ReadLog log;
    const int code = lazy.q.fieldIndex(QStringLiteral("商品编号"));
    EXPECT_THROW(lazy.q.cellText(2000, code), EDatabaseError);
    EXPECT_THROW(lazy.q.cellText(2001, code), EDatabaseError);
    EXPECT_EQ(log.reads.size(), 0u);
    // The rows read at the opening are still there.
    EXPECT_EQ(lazy.q.cellText(0, code), QStringLiteral("C1"));
    store.exec(QStringLiteral("ALTER TABLE xsmx_gone RENAME TO xsmx"));
}

}  // namespace
