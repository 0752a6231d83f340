// The program's searches give the same rows in the same order on every
// store: this runs on a file, and again on a server in the server run.
// What differs between the two is what the dialect must hide: how LIKE
// treats case and the backslash, rows in key order after an update, dates
// compared as dates, and a computed column's kind.
#include "TestStore.h"
#include "TestWindow.h"

#include "core/Errors.h"
#include "db/access/RecordSearch.h"
#include "db/access/mylib.h"

namespace {

class StoreDialect : public ::testing::Test {
protected:
    void SetUp() override {
        store.exec(
            QStringLiteral("INSERT INTO jxc (商品编号,商品名称,商品规格,进货单价,进货日期) VALUES "
                           "('A1','Abc 钢笔','a\\b',1,'2024-01-31 00:00:00'),"
                           "('A2','abc','50%',2,'2024-02-01 00:00:00'),"
                           "('A3','ABC','5_0',3,'2024-02-29 23:59:59'),"
                           "('A4','Äbc','x',4,'2024-03-01 00:00:00'),"
                           "('A5','aXc','',5,NULL)"));
    }

    // The codes of the rows a search leaves, in their order.
    static QStringList codes(TADOQuery& q) {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName(QStringLiteral("商品编号")).AsString();
        return out;
    }

    TestStore store;
};

TEST_F(StoreDialect, TextSearchFoldsOnlyLatinLettersAndKnowsNoEscape) {
    struct Case {
        const char* name;
        QStringList texts;  // 编号, 名称, 规格, ...
        QStringList found;
    } cases[] = {
        {"case of A-Z", {"", "abc"}, {"A1", "A2", "A3"}},
        {"no case beyond A-Z", {"", "äbc"}, {}},
        {"letters beyond A-Z as they are", {"", "Äbc"}, {"A4"}},
        {"underscore matches one character", {"", "a_c"}, {"A1", "A2", "A3", "A5"}},
        {"percent in the text is a wildcard", {"", "", "5%"}, {"A2", "A3"}},
        {"backslash is a character", {"", "", "a\\b"}, {"A1"}},
        {"Chinese text", {"", "钢笔"}, {"A1"}},
        {"two fields narrow", {"a1", "abc"}, {"A1"}},
        {"a quote is searched for", {"", "'"}, {}},
    };
    TestWindow w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSearch(w.q, productSearch(), c.texts);
        EXPECT_EQ(codes(w.q), c.found);
    }
}

TEST_F(StoreDialect, DateSearchTakesWholeDaysOfDates) {
    TestWindow w;
    DateSearch(w.q, productSearch(), QDate(2024, 2, 1), QDate(2024, 2, 29));
    EXPECT_EQ(codes(w.q), (QStringList{"A2"}));  // the range ends at the last day's midnight, as always
    DateSearch(w.q, productSearch(), QDate(2024, 1, 31), QDate(2024, 3, 1));
    EXPECT_EQ(codes(w.q), (QStringList{"A1", "A2", "A3", "A4"}));
}

TEST_F(StoreDialect, RowsStayInKeyOrderAfterUpdatesAndAreReadAgainAsWritten) {
    store.exec(QStringLiteral("UPDATE jxc SET 商品名称='改' WHERE 商品编号='A1'"));
    store.exec(QStringLiteral("UPDATE jxc SET 进货单价=0.1 WHERE 商品编号='A3'"));
    TestWindow w;
    ShowAll(w.q, productSearch());
    EXPECT_EQ(codes(w.q), (QStringList{"A1", "A2", "A3", "A4", "A5"}));
    w.q.SetRecNo(3);
    EXPECT_EQ(w.q.cellNumber(2, w.q.fieldIndex(QStringLiteral("进货单价"))), 0.1);
    EXPECT_EQ(w.q.FieldByName(QStringLiteral("进货日期")).AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    w.q.SetRecNo(5);
    EXPECT_EQ(w.get("商品规格"), QString());  // an empty text stays one
    EXPECT_FALSE(w.q.FieldByName(QStringLiteral("商品规格")).IsNull());
    EXPECT_TRUE(w.q.FieldByName(QStringLiteral("进货日期")).IsNull());
}

TEST_F(StoreDialect, ComputedColumnsAreNumbersAndASubqueryNeedsNoName) {
    TestWindow w;
    const QString sql = QStringLiteral(
        "select month(d) as 月,sum(s) as 金额 from "
        "(select [进货日期] as d,进货单价 as s from jxc where [进货日期]>=:from) "
        "where year(d)=:year group by month(d) order by month(d)");
    w.q.setParameter(QStringLiteral("from"), QStringLiteral("-infinity"));
    w.q.setParameter(QStringLiteral("year"), QStringLiteral("2024"));
    OpenSql(w.q, sql);
    ASSERT_EQ(w.q.RecordCount(), 3);
    EXPECT_EQ(w.q.fieldKind(0), FieldKind::Number);
    EXPECT_EQ(w.q.fieldKind(1), FieldKind::Number);
    std::vector<std::pair<double, double>> rows;
    for (int r = 0; r < w.q.RecordCount(); ++r) rows.emplace_back(w.q.cellNumber(r, 0), w.q.cellNumber(r, 1));
    EXPECT_EQ(rows, (std::vector<std::pair<double, double>>{{1, 1}, {2, 5}, {3, 4}}));

    // A year that is no number is refused by the statement, in the same words.
    w.q.setParameter(QStringLiteral("year"), QStringLiteral("abc"));
    QString why;
    try {
        OpenSql(w.q, sql);
    } catch (const EJxcError& e) {
        why = e.message();
    }
    EXPECT_TRUE(why.contains(QStringLiteral("数据类型不匹配"))) << why.toStdString();
}

}  // namespace
