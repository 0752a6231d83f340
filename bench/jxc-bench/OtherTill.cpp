/*
 * Opens a second connection to the server store behind the program's link file and sells through
 * it, so the program's own connection meets sales it did not make. The constructor writes a link
 * file of its own, opens an empty cursor on xsmx for appending lines, and opens a cursor on the
 * product first by rowid. Both sale methods return at once while that product cursor is closed or
 * empty.
 */
#include "bench/jxc-bench/OtherTill.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/rules/SalePosting.h"
#include "db/pg/StoreLink.h"
#include "db/store/Store.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace bench {

// conn is declared before the cursors that take its address, so it is built before them and
// destroyed after them.
struct OtherTill::Queries {
    TADOConnection conn;
    // No sales line is read: the sale only appends one.
    TADOQuery lines{&conn};
    TADOQuery product{&conn};
};

OtherTill::OtherTill(const QString& linkFile, const QString& folder) : q_(std::make_unique<Queries>()) {
    const std::optional<QString> uri = readStoreLink(linkFile);
    // Without a readable link every query stays closed, and sell and sellLines then do nothing.
    if (!uri) return;
    const QString link = QDir(folder).filePath(QStringLiteral("other-till.mdb"));
    QFile::remove(link);
    // The pool shares one connection per address; another address is another till.
    writeStoreLink(link, *uri + (uri->contains('?') ? '&' : '?') + QStringLiteral("application_name=jxc-other-till"));
    q_->conn.setConnectionString(QStringLiteral("Data Source=") + link);
    // rowid < 0 matches no row, so the cursor is open on the table's columns, ready to append,
    // without reading any line.
    q_->lines.SQL.Add(QStringLiteral("select * from xsmx where rowid < 0"));
    q_->lines.Open();
    TADOQuery first(&q_->conn);
    first.SQL.Add(QStringLiteral("select 商品编号 from jxc order by rowid"));
    first.Open();
    // An empty jxc leaves product unopened, which is what the two sale methods check for.
    if (first.RecordCount() == 0) return;
    q_->product.SQL.Add(QStringLiteral("select * from jxc where 商品编号=:code"));
    q_->product.setParameter(QStringLiteral("code"), first.FieldByName(QStringLiteral("商品编号")).AsString());
    q_->product.Open();
}

OtherTill::~OtherTill() = default;

void OtherTill::sell() {
    if (!q_->product.Active() || q_->product.RecordCount() == 0) return;
    auto text = [this](const char* field) { return q_->product.FieldByName(QString::fromUtf8(field)).AsString(); };
    SalesLineTexts line;
    line.code = text("商品编号");
    line.name = text("商品名称");
    line.size = text("商品规格");
    line.model = text("商品型号");
    line.unit = text("单位");
    line.date = QDate::currentDate();
    // Fixed figures: one piece at 10, so the amount is 10.
    line.price = QStringLiteral("10");
    line.quantity = QStringLiteral("1");
    line.amount = QStringLiteral("10");
    // The sale reads the product row as the server has it now.
    PostSale(q_->lines, line, q_->product);
}

qint64 OtherTill::sellLines(int n) {
    if (!q_->product.Active() || q_->product.RecordCount() == 0) return 0;
    TADOQuery last(&q_->conn);
    last.SQL.Add(QStringLiteral("select max(rowid) from xsmx"));
    last.Open();
    const qint64 before = last.Fields(0).AsString().toLongLong();
    const auto quoted = [this](const char* field) {
        // Each product text becomes an SQL literal with its single quotes doubled, e.g. O'Neil
        // becomes 'O''Neil'.
        return "'" + q_->product.FieldByName(QString::fromUtf8(field)).AsString().replace('\'', QStringLiteral("''")) +
               "'";
    };
    // generate_series(1, n) repeats the select n times, so one statement inserts n identical
    // lines, each with price 10, quantity 1, amount 10 and profit 4.
    const QString sql =
        "INSERT INTO xsmx (商品编号, 商品名称, 商品规格, 商品型号, 单位, 销售日期, 销售单价, 销售数量, "
        "销售金额, 销售利润) SELECT " +
        quoted("商品编号") + ", " + quoted("商品名称") + ", " + quoted("商品规格") + ", " + quoted("商品型号") + ", " +
        quoted("单位") + ", CURRENT_DATE, 10, 1, 10, 4 FROM generate_series(1, " + QString::number(n) + ")";
    // Sent straight on the connection's handle, outside the cursors.
    q_->conn.handle()->exec(sql.toUtf8().constData());
    return before;
}

}  // namespace bench
