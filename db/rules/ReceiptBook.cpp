/*
 * Turns a till's sold lines (rows of xsmx) into a kept receipt (a head row in xp and one row per
 * line in xpmx) and reads receipts back. makeReceipt copies each line as the store holds it inside
 * one transaction, so later edits to xsmx leave the receipt as it was sold. Printing is counted in
 * the head: unprintedReceipts lists those still at zero and markPrinted adds one. receiptsOf and
 * receiptOf find a line's receipt by its key, code and date. keyTaken unlinks old receipt lines
 * from a key the local store may reuse.
 */
#include "db/rules/ReceiptBook.h"

#include "core/Errors.h"
#include "db/store/Store.h"

#include <QStringList>

#include <set>

namespace receiptbook {

namespace {

// Keys read together: one statement each, so that a server answers a
// receipt's lines in one exchange, with a bounded statement.
constexpr size_t kKeysAtOnce = 400;

// Cells that are neither text, integer nor real (a null among them) read as empty text; a real
// keeps 17 significant digits so it reads back as the same double.
QString textOf(const CellRef& c) {
    if (c.isText()) return QString::fromUtf8(c.text, qsizetype(c.length));
    if (c.type == CellType::Int) return QString::number(c.integer);
    if (c.type == CellType::Real) return QString::number(c.real, 'g', 17);
    return {};
}

// Text counts only when all of it parses as a number. Otherwise, as for null, the result is none,
// which bindNumber stores as NULL rather than zero.
std::optional<double> numberOf(const CellRef& c) {
    if (c.type == CellType::Int) return double(c.integer);
    if (c.type == CellType::Real) return c.real;
    if (c.isText()) {
        bool ok = false;
        const double v = textOf(c).toDouble(&ok);
        if (ok) return v;
    }
    return std::nullopt;
}

// A real is cut toward zero, and text that is no whole number gives 0.
qint64 keyOf(const CellRef& c) {
    if (c.type == CellType::Int) return c.integer;
    if (c.type == CellType::Real) return qint64(c.real);
    return textOf(c).toLongLong();
}

void bindNumber(Cursor& c, int i, const std::optional<double>& v) {
    if (v) c.bindDouble(i, *v);
    else c.bindNull(i);
}

// A date-time cell's date: its first ten characters, as either store writes it.
QDate dateOf(const CellRef& c) { return QDate::fromString(textOf(c).left(10), QStringLiteral("yyyy-MM-dd")); }

// "?1, ?2, …" for `n` parameters after `first`.
QString placeholders(int first, size_t n) {
    // For first 9 and n 8 this gives "?9, ?10, …, ?16": numbered placeholders let several rows
    // share one statement.
    QStringList p;
    for (size_t i = 0; i < n; ++i) p << "?" + QString::number(first + int(i));
    return p.join(QStringLiteral(", "));
}

// Runs `sql` (with a "%1" for the keys' placeholders) once per chunk of
// `keys`, calling `row` for each row.
template <class Row>
void eachByKeys(Store& store, const QString& sql, const std::vector<qint64>& keys, Row row) {
    // 950 keys run as statements of 400, 400 and 150 placeholders. No keys runs no statement and
    // calls `row` never.
    for (size_t at = 0; at < keys.size(); at += kKeysAtOnce) {
        const size_t n = std::min(kKeysAtOnce, keys.size() - at);
        const std::unique_ptr<Cursor> c = store.prepare(sql.arg(placeholders(1, n)));
        for (size_t i = 0; i < n; ++i) c->bindInt(int(i) + 1, keys[at + i]);
        while (c->step()) row(*c);
    }
}

std::vector<qint64> keysOf(const std::vector<SoldLine>& lines) {
    std::vector<qint64> keys;
    keys.reserve(lines.size());
    for (const SoldLine& l : lines) keys.push_back(l.key);
    return keys;
}

}  // namespace

qint64 makeReceipt(const std::shared_ptr<Store>& store, const QString& till, const QDateTime& time,
                   const std::vector<SoldLine>& lines) {
    // Reading the lines and writing the receipt share one transaction, so what is checked is what
    // gets copied.
    StoreTransaction tx(store);
    // Each line as stored now, while it is still the line this till sold.
    struct Stored {
        KeptLine line;
        QString dateTime;
    };
    std::map<qint64, Stored> stored;
    eachByKeys(*store,
               QStringLiteral("SELECT rowid, 商品编号, 商品名称, 销售日期, 销售单价, 销售数量, 销售金额 FROM xsmx "
                              "WHERE rowid IN (%1)"),
               keysOf(lines), [&](Cursor& c) {
                   KeptLine l;
                   l.lineKey = keyOf(c.cell(0));
                   l.code = textOf(c.cell(1));
                   l.name = textOf(c.cell(2));
                   l.price = numberOf(c.cell(4));
                   l.quantity = numberOf(c.cell(5));
                   l.amount = numberOf(c.cell(6));
                   // Only the first 19 characters of the sale time are kept, "yyyy-MM-dd
                   // HH:mm:ss", as readReceipt parses them.
                   stored[l.lineKey] = {std::move(l), textOf(c.cell(3)).left(19)};
               });
    std::vector<const Stored*> kept;
    // A key goes on once: a line deleted and sold again may have taken its
    // key back, so the till names it twice.
    std::set<qint64> taken;
    for (const SoldLine& sold : lines) {
        const auto it = stored.find(sold.key);
        // A line is skipped when its row is gone, or its row now holds another code or date,
        // meaning the key was reused. The key goes into `taken` only after those checks pass, so a
        // stale duplicate does not block the line that still matches.
        if (it == stored.end() || it->second.line.code != sold.code ||
            QDate::fromString(it->second.dateTime.left(10), QStringLiteral("yyyy-MM-dd")) != sold.date ||
            !taken.insert(sold.key).second)
            continue;
        kept.push_back(&it->second);
    }
    // When no line matches, nothing is written, no head is made and 0 stands for no receipt.
    if (kept.empty()) return 0;

    const std::unique_ptr<Cursor> head =
        store->prepare(QStringLiteral("INSERT INTO xp (收银台, 小票时间, 打印次数) VALUES (?1, ?2, 0)"));
    head->bindText(1, till.toUtf8());
    head->bindText(2, time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
    while (head->step()) {}
    // The head's new key becomes the receipt number that every line row refers to.
    const qint64 number = head->insertedKey();
    if (number <= 0) throw EDatabaseError(QStringLiteral("无法保存小票：没有得到小票号"));

    // The lines in statements of many rows each: a server takes a
    // receipt's lines in an exchange or two.
    constexpr size_t kLinesAtOnce = 50;
    constexpr int kColumns = 8;
    for (size_t at = 0; at < kept.size(); at += kLinesAtOnce) {
        const size_t n = std::min(kLinesAtOnce, kept.size() - at);
        QStringList rows;
        // Row i takes parameters i×8+1 to i×8+8; row 2 binds ?17 to ?24, and a full batch of 50
        // binds 400.
        for (size_t i = 0; i < n; ++i) rows << "(" + placeholders(int(i) * kColumns + 1, kColumns) + ")";
        const std::unique_ptr<Cursor> insert = store->prepare(
            "INSERT INTO xpmx (小票号, 行号, 商品编号, 商品名称, 销售日期, 销售单价, 销售数量, 销售金额) VALUES " +
            rows.join(QStringLiteral(", ")));
        for (size_t i = 0; i < n; ++i) {
            const Stored& s = *kept[at + i];
            const int first = int(i) * kColumns;
            insert->bindInt(first + 1, number);
            insert->bindInt(first + 2, s.line.lineKey);
            insert->bindText(first + 3, s.line.code.toUtf8());
            insert->bindText(first + 4, s.line.name.toUtf8());
            insert->bindText(first + 5, s.dateTime.toUtf8());
            bindNumber(*insert, first + 6, s.line.price);
            bindNumber(*insert, first + 7, s.line.quantity);
            bindNumber(*insert, first + 8, s.line.amount);
        }
        while (insert->step()) {}
        // A short count means some row was not stored; throwing before commit keeps a half receipt
        // from being committed.
        if (insert->rowsChanged() != qint64(n)) throw EDatabaseError(QStringLiteral("无法保存小票的各行"));
    }
    tx.commit();
    return number;
}

std::optional<KeptReceipt> readReceipt(Store& store, qint64 number) {
    const std::unique_ptr<Cursor> head =
        store.prepare(QStringLiteral("SELECT 收银台, 小票时间, 打印次数 FROM xp WHERE rowid = ?1"));
    head->bindInt(1, number);
    // A receipt number with no head row gives none, even if xpmx still holds lines for it.
    if (!head->step()) return std::nullopt;
    KeptReceipt r;
    r.number = number;
    r.till = textOf(head->cell(0));
    r.time = QDateTime::fromString(textOf(head->cell(1)).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A print count that is NULL reads as 0.
    r.printed = int(numberOf(head->cell(2)).value_or(0));
    while (head->step()) {}
    const std::unique_ptr<Cursor> lines = store.prepare(QStringLiteral(
        "SELECT 行号, 商品编号, 商品名称, 销售单价, 销售数量, 销售金额 FROM xpmx WHERE 小票号 = ?1 ORDER BY rowid"));
    lines->bindInt(1, number);
    while (lines->step()) {
        KeptLine l;
        l.lineKey = keyOf(lines->cell(0));
        l.code = textOf(lines->cell(1));
        l.name = textOf(lines->cell(2));
        l.price = numberOf(lines->cell(3));
        l.quantity = numberOf(lines->cell(4));
        l.amount = numberOf(lines->cell(5));
        r.lines.push_back(std::move(l));
    }
    return r;
}

std::vector<qint64> unprintedReceipts(Store& store, const QString& till) {
    const std::unique_ptr<Cursor> c = store.prepare(
        QStringLiteral("SELECT rowid FROM xp WHERE 收银台 = ?1 AND (打印次数 IS NULL OR 打印次数 = 0) ORDER BY rowid"));
    c->bindText(1, till.toUtf8());
    std::vector<qint64> numbers;
    while (c->step()) numbers.push_back(keyOf(c->cell(0)));
    return numbers;
}

void markPrinted(const std::shared_ptr<Store>& store, qint64 number) {
    StoreTransaction tx(store);
    const std::unique_ptr<Cursor> c =
        store->prepare(QStringLiteral("UPDATE xp SET 打印次数 = coalesce(打印次数, 0) + 1 WHERE rowid = ?1"));
    c->bindInt(1, number);
    while (c->step()) {}
    tx.commit();
}

qint64 keyTaken(const std::shared_ptr<Store>& store, qint64 key) {
    // A server never gives a key again.
    if (store->sharedByTills()) return 0;
    // Clearing the key on old receipt lines keeps receiptsOf from giving an earlier sale's receipt
    // to a new line that took the same key.
    const std::unique_ptr<Cursor> c = store->prepare(QStringLiteral("UPDATE xpmx SET 行号 = NULL WHERE 行号 = ?1"));
    c->bindInt(1, key);
    while (c->step()) {}
    return c->rowsChanged();
}

std::map<qint64, qint64> receiptsOf(Store& store, const std::vector<SoldLine>& lines) {
    std::map<qint64, std::pair<QString, QDate>> wanted;
    // When lines repeat a key, the last one's code and date are the ones matched.
    for (const SoldLine& l : lines) wanted[l.key] = {l.code, l.date};
    std::vector<qint64> keys;
    for (const auto& [key, _] : wanted) keys.push_back(key);
    std::map<qint64, qint64> found;
    eachByKeys(
        store, QStringLiteral("SELECT 行号, 小票号, 商品编号, 销售日期 FROM xpmx WHERE 行号 IN (%1)"), keys,
        [&](Cursor& c) {
            const qint64 key = keyOf(c.cell(0));
            const auto it = wanted.find(key);
            if (it == wanted.end() || textOf(c.cell(2)) != it->second.first || dateOf(c.cell(3)) != it->second.second)
                return;
            // The newest receipt of the line: a reprint's own is never older.
            qint64& number = found[key];
            // found[key] starts at 0, so the first match always sets it. Keys with no matching row
            // stay out of the map.
            number = std::max(number, keyOf(c.cell(1)));
        });
    return found;
}

qint64 receiptOf(Store& store, const SoldLine& line) {
    const std::map<qint64, qint64> found = receiptsOf(store, {line});
    const auto it = found.find(line.key);
    // 0 means the line is on no receipt.
    return it == found.end() ? 0 : it->second;
}

}  // namespace receiptbook
