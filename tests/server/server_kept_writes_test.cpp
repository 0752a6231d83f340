// Writes kept to go with a transaction's COMMIT, after statements that ran
// at once in it: each kept write learns its own outcome, on every
// transaction of a handle, not only its first.
#include "ServerDatabase.h"

#include "db/pg/PgStore.h"
#include "db/store/Store.h"

namespace servertest {
namespace {

class KeptWrites : public ServerDatabase {};

TEST_F(KeptWrites, AfterARunAtOnceEachTransactionOfAHandleCommitsWithItsWritesOutcome) {
    makeStore();
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    std::vector<qint64> written;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        bool refused = false;
        StoreTransaction tx(till);
        {
            const std::unique_ptr<Cursor> read =
                till->prepare(QStringLiteral("SELECT rowid, 商品编号 FROM xsmx WHERE rowid IN (?1)"));
            read->bindInt(1, round);
            while (read->step()) {}
        }
        {
            const std::unique_ptr<Cursor> head = till->prepare(QStringLiteral(
                "INSERT INTO xp (收银台, 小票时间, 打印次数) VALUES ('一号', '2026-12-14 10:00:00', 0)"));
            while (head->step()) {}
            ASSERT_GT(head->insertedKey(), 0);
        }
        const std::unique_ptr<Cursor> line =
            till->prepare(QStringLiteral("INSERT INTO xpmx (小票号, 行号, 商品编号) VALUES (?1, ?2, 'P1')"));
        line->bindInt(1, round);
        line->bindInt(2, round);
        line->writeOne([&](qint64 key) { written.push_back(key); }, [&] { refused = true; });
        EXPECT_NO_THROW(tx.commit());
        EXPECT_FALSE(refused);
    }
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(db->exec("SELECT count(*) FROM xpmx").text(0, 0), QStringLiteral("3"));
    EXPECT_EQ(db->exec("SELECT count(*) FROM xp").text(0, 0), QStringLiteral("3"));
}

}  // namespace
}  // namespace servertest
