/*
 * Builds a workbook of kImportRows made-up products and times importing it through the program's
 * own product import. Beside that, a floor inserts the same rows with one prepared statement.
 * product(i) is deterministic, so the workbook, the imported rows and the floor's rows all agree,
 * and every code starts with IMP. That prefix lets the prepare step and the floor delete rows from
 * earlier imports, so each run starts from the same table.
 */
#include "bench/jxc-bench/Import.h"

#include "app/MainUnit.h"
#include "bench/jxc-bench/Measure.h"
#include "db/import/ProductWrite.h"
#include "db/import/SheetFile.h"
#include "db/pg/StoreLink.h"
#include "db/store/Store.h"

#include <QDate>
#include <QFile>
#include <sqlite3.h>
#include <stdexcept>
#include <xlsxwriter.h>

namespace bench {

namespace {

// The workbook's header row, in the order the data columns are written below.
const char* const kColumns[] = {"商品编号", "商品名称", "商品规格", "商品型号", "单位", "进货日期",
                                "进货单价", "进货数量", "供货厂商", "供货电话", "备注"};

struct Product {
    QByteArray code, name, size, model, unit, supplier, phone, note;
    QDate date;
    double price, quantity;
};

// Every field follows from i alone: i = 1234 gives code IMP001234, size 34ml, model 型号12, phone
// 13810001234, price 12.35, quantity 35 and no note, since 1234 is not a multiple of 3.
Product product(int i) {
    Product p;
    // Codes are zero-padded to six digits, so they stay unique for up to a million rows.
    p.code = "IMP" + QByteArray::number(i).rightJustified(6, '0');
    p.name = QStringLiteral("导入商品%1").arg(i % 997).toUtf8();
    p.size = QByteArray::number(i % 50) + "ml";
    p.model = "型号" + QByteArray::number(i % 13);
    p.unit = QStringLiteral("个").toUtf8();
    p.supplier = QStringLiteral("供货厂商%1").arg(i % 101).toUtf8();
    p.phone = "138" + QByteArray::number(10000000 + i);
    p.note = i % 3 ? QByteArray() : QStringLiteral("备注").toUtf8();
    p.date = QDate(2024, 1, 1).addDays(i % 700);
    p.price = double((i % 9000) + 1) / 100;
    p.quantity = double(i % 40 + 1);
    return p;
}

void writeWorkbook(const QString& path) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    // Row 0 holds the headers, so product i goes to row i + 1.
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kColumns[c], nullptr);
    for (int i = 0; i < kImportRows; ++i) {
        const Product p = product(i);
        const lxw_row_t r = lxw_row_t(i + 1);
        const QByteArray* texts[] = {&p.code, &p.name, &p.size, &p.model, &p.unit};
        for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, r, lxw_col_t(c), texts[c]->constData(), nullptr);
        // The date is written as a date cell with a yyyy-mm-dd format, not as text, so the import
        // must read it back as a date.
        lxw_datetime d{p.date.year(), p.date.month(), p.date.day(), 0, 0, 0};
        worksheet_write_datetime(sheet, r, 5, &d, date);
        worksheet_write_number(sheet, r, 6, p.price, nullptr);
        worksheet_write_number(sheet, r, 7, p.quantity, nullptr);
        worksheet_write_string(sheet, r, 8, p.supplier.constData(), nullptr);
        worksheet_write_string(sheet, r, 9, p.phone.constData(), nullptr);
        // Two rows in three have no note and leave that cell empty.
        if (!p.note.isEmpty()) worksheet_write_string(sheet, r, 10, p.note.constData(), nullptr);
    }
    // workbook_close writes the file; a failure there throws.
    if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path.toStdString());
}

// SQLITE_DONE and SQLITE_ROW count as success too, so step results can pass through the same
// check.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// The same rows, as the import stores them, by one prepared INSERT each in
// one transaction; removed again afterwards, outside the time.
double floorInsertMs(const QString& store) {
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(store).constData(), &db), db);
    // Waits up to 10 s for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* insert = nullptr;
    // ?8 and ?9 each appear twice, so stock quantity and stock amount start equal to the purchase
    // ones, and sales start at 0.
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,"
              "销售数量,销售金额,库存数量,库存金额,供货厂商,供货电话,备注) VALUES "
              "(?1,?2,?3,?4,?5,?6,?7,?8,?9,0,0,?8,?9,?10,?11,?12)",
              -1, &insert, nullptr),
          db);
    std::vector<Product> rows;
    rows.reserve(kImportRows);
    // The rows are built before the clock starts, so only binding and inserting are timed.
    for (int i = 0; i < kImportRows; ++i) rows.push_back(product(i));
    const double ms = timeMs([&] {
        // BEGIN IMMEDIATE takes the write lock up front, and the single COMMIT makes all the rows
        // one write.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (const Product& p : rows) {
            const QByteArray day = p.date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
            const QByteArray* texts[] = {&p.code, &p.name, &p.size, &p.model, &p.unit, &day};
            for (int c = 0; c < 6; ++c)
                sqlite3_bind_text(insert, c + 1, texts[c]->constData(), int(texts[c]->size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 7, p.price);
            sqlite3_bind_double(insert, 8, p.quantity);
            // The purchase amount is price times quantity: 12.35 × 35 = 432.25 for row 1234.
            sqlite3_bind_double(insert, 9, p.price * p.quantity);
            sqlite3_bind_text(insert, 10, p.supplier.constData(), int(p.supplier.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 11, p.phone.constData(), int(p.phone.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 12, p.note.constData(), int(p.note.size()), SQLITE_STATIC);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    });
    sqlite3_finalize(insert);
    // Outside the timed part, the inserted rows are removed so the table is left as the floor
    // found it.
    check(sqlite3_exec(db, "DELETE FROM jxc WHERE 商品编号 LIKE 'IMP%'", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return ms;
}

}  // namespace

Operation importProducts(const QString& store) {
    const QString sheet = store + QStringLiteral("-import.xlsx");
    const bool onServer = readStoreLink(store).has_value();
    return {QStringLiteral("import"),
            [sheet] {
                // The workbook is written once and reused by later runs; the delete clears rows
                // left by a previous import.
                if (!QFile::exists(sheet)) writeWorkbook(sheet);
                MainForm->ADOConnection1.handle()->exec("DELETE FROM jxc WHERE 商品编号 LIKE 'IMP%'");
            },
            [sheet] {
                const std::shared_ptr<Store> books = MainForm->ADOConnection1.handle();
                const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheet(sheet);
                productimport::Products products = productimport::readProducts(*reader, QDate::currentDate());
                productimport::markCodesInStore(products, *books);
                // Throws unless exactly kImportRows rows were written, so a partial import never
                // counts as a result.
                if (productimport::writeProducts(books, products) != kImportRows)
                    throw std::runtime_error("import wrote another number of rows");
            },
            onServer ? std::function<double()>() : std::function<double()>([store] {
                MainForm->ADOConnection1.handle()->exec("DELETE FROM jxc WHERE 商品编号 LIKE 'IMP%'");
                return floorInsertMs(store);
            })};
}

}  // namespace bench
