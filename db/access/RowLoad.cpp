#include "db/access/RowLoad.h"

#include "core/Errors.h"
#include "core/Regional.h"
#include "db/access/RowWriter.h"
#include "db/store/Store.h"
#include "core/NumberText.h"
#include "core/TenThousandths.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {
std::function<void(const QString&, int)>& readHook() {
    static std::function<void(const QString&, int)> hook;
    return hook;
}

void told(const QString& statement, int rows) {
    if (readHook()) readHook()(statement, rows);
}

void bindParameters(Cursor& st, const Parameters& params) {
    for (int i = 1, n = st.parameterCount(); i <= n; ++i) {
        const QString name = st.parameterName(i);
        const auto it = params.find(name);
        if (it == params.end()) throw EDatabaseError("参数“" + name + "”没有指定值");
        const QVariant& v = it->second;
        if (v.isNull()) st.bindNull(i);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) st.bindDouble(i, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) st.bindInt(i, v.toLongLong());
        else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime dt = v.toDateTime();
            const regional::DayTime day = v.typeId() == QMetaType::QDate ? regional::DayTime{v.toDate()}
                                          : dt.isValid()                 ? regional::DayTime{dt.date(), dt.time()}
                                                                         : regional::DayTime{};
            if (!day.isValid()) throw EDatabaseError("参数“" + name + "”不是有效的日期时间");
            st.bindText(i, regional::toStoreText(day).toUtf8());
        } else st.bindText(i, v.toString().toUtf8());
    }
}

std::optional<double> numberIn(const CellRef& r) {
    if (r.type == CellType::Real) return r.real;
    if (r.type == CellType::Int) return double(r.integer);
    if (!r.isText() || r.length == 0) return std::nullopt;
    // A number's text holds nothing but spaces, signs, digits, a point and
    // an exponent's e: most texts (names, dates) are told apart without a copy.
    for (uint32_t i = 0; i < r.length; ++i) {
        const char c = r.text[i];
        if ((c < '0' || c > '9') && c != ' ' && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    long double v = 0;
    if (TryTextToFloat(QString::fromUtf8(r.text, qsizetype(r.length)), v)) return double(v);
    return std::nullopt;
}

}  // namespace

std::vector<std::optional<double>> numbersOf(const RowStore& rows, int row) {
    std::vector<std::optional<double>> numbers;
    numbers.reserve(size_t(rows.columns()));
    for (int c = 0; c < rows.columns(); ++c) numbers.push_back(numberIn(rows.cell(row, c)));
    return numbers;
}

std::vector<std::optional<double>> numbersOf(const std::vector<CellValue>& values) {
    std::vector<std::optional<double>> numbers;
    numbers.reserve(values.size());
    for (const CellValue& v : values) numbers.push_back(numberIn(v.ref()));
    return numbers;
}

void followSums(std::vector<std::optional<long double>>& sums, const std::optional<std::vector<ChangedRow>>& changes) {
    if (!changes) {
        sums.clear();
        return;
    }
    const auto of = [](const std::vector<std::optional<double>>& row, size_t c) {
        return c < row.size() && row[c] ? tenthousandths::of(*row[c]) : 0.0L;
    };
    for (const ChangedRow& change : *changes)
        for (size_t c = 0; c < sums.size(); ++c)
            if (sums[c]) *sums[c] += of(change.after, c) - of(change.before, c);
}

namespace {

std::vector<CellValue> valuesOf(const Cursor& st, int first, int count) {
    std::vector<CellValue> values;
    values.reserve(size_t(count));
    for (int c = 0; c < count; ++c) values.push_back(CellValue::fromRef(st.cell(c + first)));
    return values;
}

QString byKey(const QString& table) {
    return "SELECT rowid, * FROM " + RowWriter::quoteName(table) + " WHERE rowid=?1";
}
}  // namespace

int keyPlace(const RowStore& rows, qint64 key) {
    int lo = 0, hi = rows.rows();
    // Rows whose keys are not known yet are asked for only when the key
    // falls among theirs: a row added after them, or one among the first,
    // is placed without them.
    if (const int from = rows.unknownFrom(), count = rows.unknownCount(); count > 0) {
        if (key <= rows.unknownAfter()) hi = from;
        else if (key >= rows.unknownBefore()) lo = from + count;
    }
    // Rows added after every other (another till's sales) go last at once.
    if (lo < hi && rows.key(hi - 1) < key) return hi;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (rows.key(mid) < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

namespace {
// `tell`: the read is told to the read hook here; else the caller tells it.
LoadedRows readRows(Store& store, const dialect::Shape& statement, const Parameters& params, bool withRows, bool tell) {
    const std::unique_ptr<Cursor> cursor = store.prepare(statement.keyedText);
    Cursor& st = *cursor;
    bindParameters(st, params);
    // The rows' first step comes before the columns are asked for: on a
    // server the run brings their description with it, in one exchange.
    bool more = withRows && st.step();

    const bool keyed = statement.keyed();
    const int first = keyed ? 1 : 0;
    const int cols = st.columnCount() - first;
    LoadedRows loaded;
    std::vector<bool> declared;
    for (int c = 0; c < cols; ++c) {
        loaded.names << st.columnName(c + first);
        const std::optional<FieldKind> kind = st.declaredKind(c + first);
        loaded.kinds.push_back(kind.value_or(FieldKind::Text));
        declared.push_back(kind.has_value());
    }
    loaded.rows.reset(cols);
    if (!withRows) return loaded;
    bool firstRow = true;
    qint64 lastKey = 0;
    for (; more; more = st.step()) {
        if (firstRow) {
            // A computed column takes its kind from what it holds.
            for (int c = 0; c < cols; ++c) {
                const CellType t = st.cell(c + first).type;
                if (!declared[size_t(c)] && (t == CellType::Int || t == CellType::Real))
                    loaded.kinds[size_t(c)] = FieldKind::Number;
            }
        } else if (keyed && st.cell(0).integer <= lastKey) {
            loaded.ascending = false;
        }
        if (keyed) lastKey = st.cell(0).integer;
        firstRow = false;
        st.appendRowTo(loaded.rows, keyed);
    }
    if (tell) told(statement.text, loaded.rows.rows());
    return loaded;
}
}  // namespace

LoadedRows loadRows(Store& store, const dialect::Shape& statement, const Parameters& params, bool withRows) {
    return readRows(store, statement, params, withRows, true);
}

namespace {
// Rows looked at one by one are read this many at a time; a pass that goes
// on where the last chunk ended doubles the chunk, up to the most, so that
// reading every row costs few statements.
constexpr int kFirstChunk = 512;
constexpr int kMostChunk = 65536;

// Fills the unfilled rows of one whole table from the store they came from.
// Each chunk is read as the table is now: a row written since the keys were
// read shows as written (the query catches up on it anyway), a row gone
// since shows empty until the query catches up and drops it.
class TableFiller final : public RowFiller {
public:
    // `basis`: the version of `table` the rows were first read at.
    TableFiller(std::weak_ptr<Store> store, const QString& table, quint64 basis)
        : store_(std::move(store)),
          table_(table),
          basis_(basis),
          sql_("SELECT rowid, * FROM " + RowWriter::quoteName(table) +
               " WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid"),
          keysSql_("SELECT rowid FROM " + RowWriter::quoteName(table) +
                   " WHERE rowid > ?1 AND rowid < ?2 ORDER BY rowid") {}

    void fill(RowStore& rows, int row) override {
        // Once a read failed the rows stay unfilled, and read as empty,
        // until the query reads them anew: a grid painting them must not
        // ask a store that just failed again for every cell.
        if (!failure_.isEmpty()) throw EDatabaseError(failure_);
        const std::shared_ptr<Store> store = store_.lock();
        if (!store) throw EDatabaseError(QStringLiteral("数据库已经关闭，读不到这些记录"));
        const bool onward = row == nextRow_;
        chunk_ = onward ? std::min(chunk_ * 2, kMostChunk) : kFirstChunk;
        const int first = onward ? row : row - row % kFirstChunk;
        const int end = std::min(rows.rows(), first + chunk_);
        try {
            readChunk(*store, rows, first, end);
        } catch (const EJxcError& e) {
            failure_ = e.message();
            throw;
        }
        nextRow_ = end;
    }

    // The keys of the rows between the first and the last ones read at the
    // opening, as they were then: the keys there now, less the rows this
    // program added since and with the rows it deleted since. A change the
    // log cannot name (another program's) leaves the keys there now, as
    // many as the rows: a row gone since reads empty, as a filled row would.
    void resolveKeys(RowStore& rows) override {
        if (!failure_.isEmpty()) throw EDatabaseError(failure_);
        const std::shared_ptr<Store> store = store_.lock();
        if (!store) throw EDatabaseError(QStringLiteral("数据库已经关闭，读不到这些记录"));
        const int from = rows.unknownFrom(), count = rows.unknownCount();
        if (count == 0) return;
        // Between the keys of the rows read before and after them at the
        // opening: those rows may be gone since, or others come.
        const qint64 low = rows.unknownAfter(), high = rows.unknownBefore();
        try {
            // On a server the change log comes in the keys' exchange, ahead
            // of them, announced or not: a row another till deleted since the
            // count is then named, and its place held until the catch-up
            // takes it away.
            if (store->sharedByTills()) store->catchUpWithNextRead(true);
            const std::unique_ptr<Cursor> st = store->prepare(keysSql_);
            st->bindInt(1, low);
            st->bindInt(2, high);
            const bool any = st->step();
            std::vector<qint64> written, added;
            const TableVersions& versions = store->versions();
            const bool named =
                versions.rowsWrittenSince(table_, basis_, written) && versions.rowsAddedSince(table_, basis_, added);
            std::erase_if(written, [&](qint64 k) { return k <= low || k >= high; });
            // The keys go straight to their rows, without a copy of a million of them.
            int read = 0;
            if (named && !written.empty()) {
                read = asThen(*st, any, rows, count, written, added);
            } else {
                for (bool more = any; more; more = st->step(), ++read)
                    if (read < count) rows.knowKey(read, st->cell(0).integer);
                told(keysSql_, read);
            }
            // Fewer than the rows (another program deleted some, unheard):
            // keys no row has fill the gaps, as near the end as there is
            // room. More (a row another till added among them, committed
            // late): the last ones are not shown. Either way the rows are
            // read again at the next catch-up.
            if (read != count) rows.keysGuessed();
            if (read < count) {
                std::vector<qint64> keys;
                keys.reserve(size_t(read));
                for (int k = 0; k < read; ++k) keys.push_back(rows.key(from + k));
                rows.knowKeys(fitted(std::move(keys), count, low, high));
                return;
            }
            rows.keysKnown();
        } catch (const EJxcError& e) {
            failure_ = e.message();
            throw;
        }
    }

private:
    // The keys `st` reads, as they were at the opening, straight to `rows`:
    // those not written since, and those written since that were there then
    // (written first otherwise than added). How many there were.
    // `any`: its first step found a key.
    int asThen(Cursor& st, bool any, RowStore& rows, int count, const std::vector<qint64>& written,
               const std::vector<qint64>& added) {
        std::vector<qint64> there;  // few: this program's writes
        std::set_difference(written.begin(), written.end(), added.begin(), added.end(), std::back_inserter(there));
        int n = 0, stepped = 0;
        auto next = there.begin();
        const auto put = [&](qint64 k) {
            if (n < count) rows.knowKey(n, k);
            ++n;
        };
        for (bool more = any; more; more = st.step(), ++stepped) {
            const qint64 k = st.cell(0).integer;
            for (; next != there.end() && *next < k; ++next) put(*next);
            if (!std::binary_search(written.begin(), written.end(), k)) put(k);
        }
        for (; next != there.end(); ++next) put(*next);
        told(keysSql_, stepped);
        return n;
    }

    // `keys` (between `low` and `high`) made `count`: the first ones, or
    // with keys no row has, as near the end as there is room: the rows read
    // keep their order, and the ones missing read empty after them.
    static std::vector<qint64> fitted(std::vector<qint64> keys, int count, qint64 low, qint64 high) {
        if (keys.size() >= size_t(count)) {
            keys.resize(size_t(count));
            return keys;
        }
        size_t missing = size_t(count) - keys.size();
        std::vector<qint64> none;
        qint64 above = high;
        for (size_t i = keys.size() + 1; i-- > 0 && missing > 0;) {
            const qint64 below = i > 0 ? keys[i - 1] : low;
            for (qint64 k = above - 1; k > below && missing > 0; --k, --missing) none.push_back(k);
            above = below;
        }
        std::vector<qint64> all;
        all.reserve(size_t(count));
        std::merge(keys.begin(), keys.end(), none.rbegin(), none.rend(), std::back_inserter(all));
        return all;
    }

    void readChunk(Store& store, RowStore& rows, int first, int end) {
        const std::unique_ptr<Cursor> st = store.prepare(sql_);
        st->bindInt(1, rows.key(first));
        st->bindInt(2, rows.key(end - 1));
        std::vector<CellRef> cells(size_t(rows.columns()));
        const std::vector<CellRef> none(size_t(rows.columns()));
        // Rows filled before (the last ones, at the opening) stay as they were.
        std::vector<int> filling;
        for (int r = first; r < end; ++r)
            if (!rows.filled(r)) filling.push_back(r);
        int at = first, read = 0;
        while (st->step()) {
            const qint64 key = st->cell(0).integer;
            for (; at < end && rows.key(at) < key; ++at) rows.fillRow(at, none.data());
            if (at == end) break;
            if (rows.key(at) != key) continue;  // a row added since: the catch-up brings it
            for (int c = 0; c < rows.columns(); ++c) cells[size_t(c)] = st->cell(c + 1);
            rows.fillRow(at++, cells.data());
            ++read;
        }
        for (; at < end; ++at) rows.fillRow(at, none.data());
        told(sql_, read);
        markAhead(store, rows, filling);
    }

    // A row written since the rows were first read comes as it is now, not
    // as what was worked out from them then: it is marked, so that what
    // follows its changes does not take it for that. The read's answer
    // brought the news of what it shows.
    void markAhead(Store& store, RowStore& rows, const std::vector<int>& filled) {
        std::vector<qint64> written;
        // Inside a transaction no news is taken in: any of them may be.
        const bool named = !store.inTransaction() && store.catchUpHeard().rowsWrittenSince(table_, basis_, written);
        for (const int r : filled)
            if (!named || std::binary_search(written.begin(), written.end(), rows.key(r))) rows.markFilledAhead(r);
    }

    std::weak_ptr<Store> store_;
    QString table_;
    quint64 basis_;
    QString sql_, keysSql_;
    int nextRow_ = -1;
    int chunk_ = kFirstChunk;
    QString failure_;
};
}  // namespace

namespace {
// No rows yet, the columns of `first` and the sums of its number columns
// as `kept`; none when one of them is not kept.
std::optional<LoadedRows> noRowsYet(const LoadedRows& first, const Store::KeptSums& kept) {
    LoadedRows loaded{RowStore{}, first.names, first.kinds, true, {}};
    loaded.rows.reset(int(first.names.size()));
    loaded.sums.assign(size_t(loaded.names.size()), std::nullopt);
    for (int c = 0; c < loaded.names.size(); ++c) {
        if (loaded.kinds[size_t(c)] != FieldKind::Number) continue;
        const auto sum = kept.sums.find(loaded.names[c]);
        if (sum == kept.sums.end()) return std::nullopt;
        loaded.sums[size_t(c)] = sum->second;
    }
    return loaded;
}

// The first rows and the last, with the count and sums the store keeps
// (read before the first rows: `sums`), and the rows between held before
// their keys are known. None when the store changed meanwhile, which the
// sums read again tell, or does not keep one of the number columns' sums.
std::optional<LoadedRows> endsWithKeptSums(Store& store, const dialect::Shape& statement, const LoadedRows& first,
                                           const Store::KeptSums& sums) {
    dialect::Shape lastRows = statement;
    lastRows.keyedText = "SELECT rowid, * FROM " + RowWriter::quoteName(statement.table) +
                         " ORDER BY rowid DESC LIMIT " + QString::number(kFirstChunk);
    const LoadedRows last = readRows(store, lastRows, {}, true, false);
    const int top = kFirstChunk, bottom = last.rows.rows();
    if (bottom != kFirstChunk || sums.rows < qint64(top + bottom) + 1 || sums.rows > std::numeric_limits<int>::max() ||
        last.rows.key(bottom - 1) <= first.rows.key(top - 1) || store.keptSums(statement.table) != sums)
        return std::nullopt;
    std::optional<LoadedRows> made = noRowsYet(first, sums);
    if (!made) return std::nullopt;
    LoadedRows& loaded = *made;
    std::vector<CellRef> cells(size_t(loaded.names.size()));
    const auto take = [&](const RowStore& from, int row) {
        for (int c = 0; c < int(cells.size()); ++c) cells[size_t(c)] = from.cell(row, c);
        loaded.rows.appendCells(from.key(row), cells.data());
    };
    for (int r = 0; r < top; ++r) take(first.rows, r);
    loaded.rows.appendUnknown(int(sums.rows) - top - bottom, first.rows.key(top - 1), last.rows.key(bottom - 1));
    for (int r = bottom - 1; r >= 0; --r) take(last.rows, r);
    return made;
}

// The keys of every row, with the cells of the first rows, and the sums
// the store keeps (read before the first rows: `sums`). None when the store
// changed meanwhile, which the sums read again tell, or does not keep one
// of the number columns' sums.
std::optional<LoadedRows> keysWithKeptSums(Store& store, const dialect::Shape& statement, const LoadedRows& first,
                                           const Store::KeptSums& sums) {
    std::optional<LoadedRows> made = noRowsYet(first, sums);
    if (!made) return std::nullopt;
    LoadedRows& loaded = *made;
    const std::unique_ptr<Cursor> st =
        store.prepare("SELECT rowid FROM " + RowWriter::quoteName(statement.table) + " ORDER BY rowid");
    std::vector<CellRef> cells(size_t(loaded.names.size()));
    for (int at = 0; st->step(); ++at) {
        const qint64 key = st->cell(0).integer;
        if (at < first.rows.rows() && first.rows.key(at) == key) {
            for (int c = 0; c < int(cells.size()); ++c) cells[size_t(c)] = first.rows.cell(at, c);
            loaded.rows.appendCells(key, cells.data());
        } else {
            loaded.rows.appendKey(key);
        }
    }
    if (loaded.rows.rows() != sums.rows || store.keptSums(statement.table) != sums) return std::nullopt;
    return made;
}

// The keys of every row, with the cells of the first rows, summing the
// number columns on the way.
LoadedRows keysWithSums(Store& store, const dialect::Shape& statement, const LoadedRows& first) {
    LoadedRows loaded{RowStore{}, first.names, first.kinds, true, {}};
    loaded.rows.reset(int(first.names.size()));
    loaded.sums.assign(size_t(loaded.names.size()), std::nullopt);
    QString sql = QStringLiteral("SELECT rowid");
    std::vector<int> numbers;
    for (int c = 0; c < loaded.names.size(); ++c)
        if (loaded.kinds[size_t(c)] == FieldKind::Number) {
            numbers.push_back(c);
            sql += ", " + RowWriter::quoteName(loaded.names[c]);
            loaded.sums[size_t(c)] = 0.0L;
        }
    sql += " FROM " + RowWriter::quoteName(statement.table) + " ORDER BY rowid";
    const std::unique_ptr<Cursor> st = store.prepare(sql);
    std::vector<CellRef> cells(size_t(loaded.names.size()));
    for (int at = 0; st->step(); ++at) {
        const qint64 key = st->cell(0).integer;
        // The first rows keep the cells read with them, unless the table
        // changed between the two reads: such a row is read again when looked at.
        const auto sameFigures = [&] {
            for (size_t i = 0; i < numbers.size(); ++i)
                if (numberIn(first.rows.cell(at, numbers[i])) != numberIn(st->cell(int(i) + 1))) return false;
            return true;
        };
        if (at < first.rows.rows() && first.rows.key(at) == key && sameFigures()) {
            for (int c = 0; c < int(cells.size()); ++c) cells[size_t(c)] = first.rows.cell(at, c);
            loaded.rows.appendCells(key, cells.data());
        } else {
            loaded.rows.appendKey(key);
        }
        for (size_t i = 0; i < numbers.size(); ++i)
            if (const std::optional<double> v = numberIn(st->cell(int(i) + 1)))
                *loaded.sums[size_t(numbers[i])] += tenthousandths::of(*v);
    }
    return loaded;
}
}  // namespace

LoadedRows loadKeys(const std::shared_ptr<Store>& store, const dialect::Shape& statement, quint64 version) {
    // Sums the store keeps spare the pass over every row's figures.
    const std::optional<Store::KeptSums> kept = store->keptSums(statement.table);
    // The first rows and the columns in one read; a table that has no more
    // is held whole, as a plain read would hold it.
    dialect::Shape firstRows = statement;
    firstRows.keyedText = "SELECT rowid, * FROM " + RowWriter::quoteName(statement.table) + " ORDER BY rowid LIMIT " +
                          QString::number(kFirstChunk + 1);
    LoadedRows first = readRows(*store, firstRows, {}, true, false);
    if (first.rows.rows() <= kFirstChunk) {
        told(statement.text, first.rows.rows());
        return first;
    }
    std::optional<LoadedRows> keyed;
    // Inside a transaction its rollback may bring back rows the log would
    // not tell from rows added: the keys are read now.
    if (kept && !store->inTransaction()) keyed = endsWithKeptSums(*store, statement, first, *kept);
    if (kept && !keyed) keyed = keysWithKeptSums(*store, statement, first, *kept);
    LoadedRows loaded = keyed ? std::move(*keyed) : keysWithSums(*store, statement, first);
    loaded.rows.setFiller(std::make_shared<TableFiller>(store, statement.table, version));
    // Told as one read of every row: the first rows' and the keys'.
    told(statement.text, loaded.rows.rows());
    return loaded;
}

namespace {
// The rows of `table` with `keys` (ascending) as stored now, their first
// `columns` columns, in key order; a key whose row is gone has none.
RowStore readKeys(Store& store, const QString& table, const std::vector<qint64>& keys, int columns) {
    RowStore read;
    read.reset(columns);
    if (keys.empty()) return read;
    std::unique_ptr<Cursor> cursor;
    QString statement;
    std::vector<CellRef> cells(static_cast<size_t>(columns));
    for (size_t from = 0; from < keys.size(); from += kKeysReadAtOnce) {
        const std::vector<qint64> chunk(keys.begin() + qsizetype(from),
                                        keys.begin() + qsizetype(std::min(keys.size(), from + kKeysReadAtOnce)));
        const Store::KeysRead r = store.readOfKeys(table, chunk);
        if (!cursor) {
            statement = r.statement;
            cursor = store.prepare(statement);
        }
        Cursor& st = *cursor;
        st.reset();
        st.bindText(1, r.keys);
        while (st.step()) {
            for (int c = 0; c < columns; ++c) cells[size_t(c)] = st.cell(c + 1);
            read.appendCells(st.cell(0).integer, cells.data());
        }
    }
    told(statement, read.rows());
    return read;
}
}  // namespace

std::optional<std::vector<ChangedRow>> rereadRows(Store& store, RowStore& rows, const QString& table,
                                                  const QStringList& names, quint64 since,
                                                  const std::vector<qint64>& keys) {
    // Every row wanted is read before any row held changes, a few thousand
    // keys to a statement: a distant server is asked once for them all, not
    // once for each, and a grid painting while it is waited for shows the
    // rows as they were.
    // Rows the catch-up brought are not read again either.
    const TableVersions& versions = store.versions();
    const TableVersions::Brought* brought = versions.broughtOf(table, names);
    std::vector<qint64> wanted;
    for (const qint64 key : keys)
        if (!versions.rowAsWritten(table, key, names) && !(brought && brought->rowOf(key))) wanted.push_back(key);
    const RowStore read = readKeys(store, table, wanted, rows.columns());

    std::vector<ChangedRow> changes;
    changes.reserve(keys.size());
    bool known = true;
    std::vector<CellRef> cells(size_t(rows.columns()));
    for (const qint64 key : keys) {
        const int at = keyPlace(rows, key);
        // A key outside the bounds of the rows whose keys are not known yet
        // is none of theirs, without asking for them.
        const bool beforeUnknown = rows.unknownCount() > 0 && at == rows.unknownFrom() && key <= rows.unknownAfter();
        const bool held = at < rows.rows() && !beforeUnknown && rows.key(at) == key;
        // A row never read is not read now for its old figures: it would
        // come as it is stored now. Only this handle's own write may tell them.
        const bool before = held && rows.filled(at) && !rows.filledAhead(at);
        ChangedRow change;
        if (before) {
            change.before = numbersOf(rows, at);
        } else if (held) {
            if (const auto* numbers = versions.numbersBefore(table, key, names, since)) change.before = *numbers;
            else known = false;
        }
        // The row now: as written, or the cells of a row brought or read.
        const std::vector<CellValue>* written = versions.rowAsWritten(table, key, names);
        const RowStore* from = nullptr;
        int fromRow = -1;
        if (const std::optional<int> r = written || !brought ? std::nullopt : brought->rowOf(key)) {
            if (*r >= 0) from = &brought->rows, fromRow = *r;
        } else if (const int r = written ? -1 : keyPlace(read, key); r >= 0 && r < read.rows() && read.key(r) == key) {
            from = &read, fromRow = r;
        }
        if (written) {
            if (held) rows.replaceRow(at, key, *written);
            else rows.insertRow(at, key, *written);
        } else if (from) {
            for (int c = 0; c < int(cells.size()); ++c) cells[size_t(c)] = from->cell(fromRow, c);
            if (held) rows.replaceCells(at, key, cells.data());
            else rows.insertCells(at, key, cells.data());
        } else if (held) {
            rows.removeRow(at);
        }
        if (written || from) change.after = numbersOf(rows, at);
        if (!change.before.empty() || !change.after.empty()) changes.push_back(std::move(change));
    }
    if (!known) return std::nullopt;
    return changes;
}

std::optional<std::vector<CellValue>> readRow(Store& store, const QString& table, qint64 key, int columns, bool hold) {
    QString sql = byKey(table);
    if (hold) sql += QStringLiteral(" FOR UPDATE");
    const std::unique_ptr<Cursor> st = store.prepare(sql);
    st->bindInt(1, key);
    std::optional<std::vector<CellValue>> row;
    if (st->step()) row = valuesOf(*st, 1, columns);
    told(sql, row ? 1 : 0);
    return row;
}

namespace rowload {
void setReadHook(std::function<void(const QString&, int)> hook) { readHook() = std::move(hook); }
}  // namespace rowload
