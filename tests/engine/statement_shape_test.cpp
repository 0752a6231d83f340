// What a query learns of its statement from the dialect: whether its rows
// are one table's and writable, whether they are the whole table, and which
// table's writes can change them. Words inside strings and quoted names are
// not the statement's own.
#include "db/access/Dialect.h"

#include <gtest/gtest.h>

namespace {

struct ShapeCase {
    const char* statement;
    const char* table;  // writable base table, empty when read-only
    bool wholeTable;
    const char* onlyTable;  // the one table its rows follow, empty: the whole store
};

TEST(StatementShape, TellsTheBaseTableAndWhatTheRowsFollow) {
    const ShapeCase cases[] = {
        {"select * from jxc", "jxc", true, "jxc"},
        {"SELECT * FROM JXC", "JXC", true, "JXC"},
        {"select * from [销售明细]", "销售明细", true, "销售明细"},
        {"select * from xsmx where 商品编号 = 'select'", "xsmx", false, "xsmx"},
        {"select * from xsmx where [select 列] = 1", "xsmx", false, "xsmx"},
        {"select * from jxc where 商品编号 in (select 商品编号 from xsmx)", "jxc", false, ""},
        {"select * from jxc order by 商品编号", "jxc", false, "jxc"},
        {"select * from jxc join xsmx on jxc.商品编号 = xsmx.商品编号", "", false, ""},
        {"select * from jxc, xsmx", "", false, ""},
        {"select 商品编号 from jxc", "", false, ""},
        {"select sum(销售金额) from xsmx", "", false, ""},
    };
    for (const ShapeCase& c : cases) {
        const dialect::Shape shape = dialect::parse(QString::fromUtf8(c.statement));
        EXPECT_EQ(shape.table, QString::fromUtf8(c.table)) << c.statement;
        EXPECT_EQ(shape.keyed(), !shape.table.isEmpty()) << c.statement;
        EXPECT_EQ(shape.wholeTable, c.wholeTable) << c.statement;
        EXPECT_EQ(shape.onlyTable(), QString::fromUtf8(c.onlyTable)) << c.statement;
        EXPECT_EQ(shape.keyedText.contains(QStringLiteral("rowid, *")), shape.keyed()) << c.statement;
    }
}

TEST(StatementShape, AWriteToAnotherTableReachesOnlyStatementsThatMayReadIt) {
    const dialect::Shape one = dialect::parse(QStringLiteral("select * from xsmx where 商品编号 = 'select x'"));
    EXPECT_TRUE(one.mayReadFrom(QStringLiteral("XSMX")));
    EXPECT_FALSE(one.mayReadFrom(QStringLiteral("jxc")));
    const dialect::Shape nested =
        dialect::parse(QStringLiteral("select * from jxc where 商品编号 in (select 商品编号 from xsmx)"));
    EXPECT_TRUE(nested.mayReadFrom(QStringLiteral("xsmx")));
    const dialect::Shape computed = dialect::parse(QStringLiteral("select count(*) from jxc"));
    EXPECT_TRUE(computed.mayReadFrom(QStringLiteral("xsmx")));
}

}  // namespace
