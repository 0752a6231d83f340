// The whole check of a store file reads every row: it tells how far it is,
// from 0 to 1 and never back, and stops when told, as not ok and stopped.
#include "TestServer.h"
#include "TestStore.h"

#include "db/sqlite/FileCheck.h"

#include <vector>

namespace {

class StoreCheckProgress : public ::testing::Test {
protected:
    void SetUp() override {
        JXC_FILE_STORE_ONLY("the check of a file");
        // Enough pages and rows for the check to tell several steps.
        store.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
            "insert into xsmx (商品编号, 销售数量, 备注) select 'B' || i, i, hex(randomblob(200)) from n"));
    }
    TestStore store;
};

TEST_F(StoreCheckProgress, TellsItsProgressInOrderAndFindsTheStoreGood) {
    std::vector<double> told;
    const StoreCheckResult check = checkStore(store.path(), [&](double f) {
        told.push_back(f);
        return true;
    });
    EXPECT_TRUE(check.ok) << check.message.toStdString();
    EXPECT_FALSE(check.stopped);
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(told.front(), 0.0);
    for (size_t i = 1; i < told.size(); ++i) EXPECT_GE(told[i], told[i - 1]) << i;
    EXPECT_LE(told.back(), 1.0);
    EXPECT_GT(told.back(), 0.9) << "the checks of the values come last";
}

TEST_F(StoreCheckProgress, StopsWhereItIsToldToInEitherPart) {
    for (const double stopAt : {0.1, 0.8}) {
        std::vector<double> told;
        const StoreCheckResult check = checkStore(store.path(), [&](double f) {
            told.push_back(f);
            return f < stopAt;
        });
        EXPECT_FALSE(check.ok) << stopAt;
        EXPECT_TRUE(check.stopped) << stopAt;
        ASSERT_FALSE(told.empty());
        EXPECT_GE(told.back(), stopAt) << "nothing is told after the stop";
        EXPECT_LT(told.back(), 1.0) << stopAt;
    }
}

}  // namespace
