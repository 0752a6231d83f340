/*
 * Implements a dataset over a Store. TADOQuery runs its SQL after dialect translation and holds
 * the result in a RowStore; when the statement selects from one table, each row also carries its
 * row key. It offers a cursor, an edit buffer, and Post and Delete, which write through RowWriter.
 * TField is a view of one column of the current row and converts text and dates to and from stored
 * cells. Read rows are kept in the store's snapshots under a key built from the SQL and
 * parameters, so reopening the same statement can adopt them and read again only the rows written
 * since. Each write registers an undo closure on the store, and listeners hear every change
 * through notify.
 */
#include "db/ADOQuery.h"

#include "db/ADOConnection.h"
#include "db/Dialect.h"
#include "db/Errors.h"
#include "db/Regional.h"
#include "db/RowWriter.h"
#include "db/Store.h"
#include "purchasing/NumberText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Every constructed query, for readDeferredBefore and CancelAllPending. The constructor inserts
// the query and the destructor erases it.
std::set<TADOQuery*>& liveQueries() {
    static std::set<TADOQuery*> s;
    return s;
}

// One process-wide observer told each read's SQL and row count. It is empty until setReadHook sets
// it, so callers test it before calling.
std::function<void(const QString&, int)>& readHook() {
    static std::function<void(const QString&, int)> hook;
    return hook;
}

CellValue textValue(const QString& s) {
    CellValue v;
    v.type = CellType::ShortText;
    v.text = s.toUtf8();
    return v;
}

QString textOf(const CellRef& r) { return QString::fromUtf8(r.text, qsizetype(r.length)); }

// Real and Int cells convert directly, and text is parsed with TryTextToFloat. Anything else, null
// included, gives 0 with *ok false; for example the text "abc" gives 0 and false.
double numberOf(const CellRef& r, bool* ok) {
    if (ok) *ok = true;
    if (r.type == CellType::Real) return r.real;
    if (r.type == CellType::Int) return double(r.integer);
    long double v = 0;
    if (r.isText() && TryTextToFloat(textOf(r), v)) return double(v);
    if (ok) *ok = false;
    return 0;
}

QString paramText(const QVariant& v) {
    // The type id prefix keeps the integer 1 and the text "1" apart in share keys. A null value is
    // written as "null" whatever its type.
    return QString::number(v.typeId()) + ':' + (v.isNull() ? QStringLiteral("null") : v.toString());
}

// Numbers are formatted whatever the column kind. Text in a DateTime column is shown in display
// form when it parses as store text, and as stored when it does not.
QString cellToText(const CellRef& r, FieldKind kind) {
    switch (r.type) {
    case CellType::Null: return {};
    case CellType::Real: return FloatToStr(r.real);
    case CellType::Int: return QString::number(r.integer);
    default: break;
    }
    if (kind == FieldKind::DateTime) {
        const regional::DayTime v = regional::fromStoreText(textOf(r));
        return v.isValid() ? regional::displayText(v) : textOf(r);
    }
    return textOf(r);
}
}  // namespace

// ---- TField ----------------------------------------------------------------

QString TField::FieldName() const { return q_->names_.value(col_); }
FieldKind TField::Kind() const { return q_->kinds_[size_t(col_)]; }
bool TField::IsNull() const { return q_->currentCell(col_).isNull(); }

QString TField::AsString() const { return cellToText(q_->currentCell(col_), Kind()); }

// Null and numeric cells give an invalid DayTime; only text is parsed.
regional::DayTime TField::AsDayTime() const {
    const CellRef r = q_->currentCell(col_);
    if (r.isNull() || !r.isText()) return {QDate(), QTime()};
    return regional::fromStoreText(textOf(r));
}

QDateTime TField::AsDateTime() const {
    const regional::DayTime v = AsDayTime();
    return v.isValid() ? QDateTime(v.day, v.time) : QDateTime();
}

QDate TField::AsDate() const { return AsDayTime().day; }

namespace {
// What a column of this kind takes for a text; a text it cannot take throws
// EConvertError and nothing is written.
CellValue cellFromText(FieldKind kind, const QString& field, const QString& text) {
    // Empty text is a null cell for Number and DateTime columns, but an empty string for Text
    // columns. Numbers must parse and be finite. Dates are tried in store form and then in display
    // form, and are always written back in store form.
    switch (kind) {
    case FieldKind::Text: return textValue(text);
    case FieldKind::Number: {
        if (text.isEmpty()) return CellValue{};
        long double v = 0;
        if (!TryTextToFloat(text, v) || !std::isfinite(double(v)))
            throw EConvertError("'" + text + "' is not a valid floating point value for field '" + field + "'");
        CellValue c;
        c.type = CellType::Real;
        c.real = double(v);
        return c;
    }
    case FieldKind::DateTime: {
        if (text.isEmpty()) return CellValue{};
        regional::DayTime v = regional::fromStoreText(text);
        if (!v.isValid()) v = regional::parseDisplayText(text);
        if (!v.isValid()) throw EConvertError("'" + text + "' is not a valid date and time");
        return textValue(regional::toStoreText(v));
    }
    }
    // Reached only for a kind outside the three cases above, which is then stored as text.
    return textValue(text);
}
}  // namespace

// Runs the same conversion as SetAsString, so it throws on the same texts, but it writes nothing
// and leaves the query's state alone.
void TField::CheckString(const QString& text) const { cellFromText(Kind(), FieldName(), text); }

void TField::SetAsString(const QString& text) {
    // The writable check comes before the try, so a call outside Edit or Insert throws without
    // cancelling anything.
    q_->requireWritable();
    try {
        q_->setCell(col_, cellFromText(Kind(), FieldName(), text));
    } catch (const EJxcError&) {
        // A row whose filling failed half-way is never stored by a later post.
        q_->Cancel();
        throw;
    }
}

void TField::SetAsDateTime(const QDateTime& value) {
    // A local time that does not exist (in a daylight saving gap) is no value
    // to store; it is refused, never stored as none.
    if (!value.isValid()) {
        q_->requireWritable();
        q_->Cancel();
        throw EConvertError("无效的日期时间不能写入字段“" + FieldName() + "”");
    }
    SetAsDayTime({value.date(), value.time()});
}

// A date alone is stored at midnight.
void TField::SetAsDate(const QDate& day) { SetAsDayTime({day, QTime(0, 0)}); }

void TField::SetAsDayTime(const regional::DayTime& value) {
    q_->requireWritable();
    if (!value.isValid()) {
        q_->Cancel();
        throw EConvertError("无效的日期时间不能写入字段“" + FieldName() + "”");
    }
    // Only a Number column refuses a date; Text and DateTime columns both take the store text.
    if (Kind() == FieldKind::Number) {
        q_->Cancel();
        throw EConvertError("字段“" + FieldName() + "”不是日期时间字段");
    }
    q_->setCell(col_, textValue(regional::toStoreText(value)));
}

// Goes through setCell, so it needs Edit or Insert and marks the row modified; the null is written
// on Post.
void TField::Clear() { q_->setCell(col_, CellValue{}); }

// ---- TADOQuery -------------------------------------------------------------

TADOQuery::TADOQuery(TADOConnection* connection) {
    liveQueries().insert(this);
    setConnection(connection);
}

TADOQuery::~TADOQuery() {
    liveQueries().erase(this);
    if (connection_) connection_->detach(this);
}

// Closing first means no rows read through the old connection remain. Setting the same connection
// again does nothing.
void TADOQuery::setConnection(TADOConnection* connection) {
    if (connection_ == connection) return;
    Close();
    if (connection_) connection_->detach(this);
    connection_ = connection;
    if (connection_) connection_->attach(this);
}

void TADOQuery::setParameter(const QString& name, const QVariant& value) {
    // Names are kept with a leading ':', so "id" and ":id" set the same parameter; Open looks
    // values up by the statement's own parameter names.
    params_[name.startsWith(':') ? name : ':' + name] = value;
}

void TADOQuery::Open() {
    if (Active()) return;
    if (!connection_) throw EDatabaseError(QStringLiteral("查询没有连接到数据库"));
    const std::shared_ptr<Store> handle = connection_->handle();
    const QString text = dialect::toSqlite(SQL.Text());
    // A non-empty table means a plain select from one table. Its statement gets the row key as
    // column 0, which is why columns are later read from index 1.
    const QString table = dialect::plainSelectTable(text);
    const bool keyed = !table.isEmpty();
    const std::unique_ptr<Cursor> cursor = handle->prepare(keyed ? dialect::withRowKey(text) : text);
    Cursor& st = *cursor;

    // Parameters are numbered from 1, and each one the statement names must have a value or Open
    // throws before reading. Doubles and floats bind as doubles, Int and LongLong as integers, and
    // dates as store text; every other type binds as its toString text.
    for (int i = 1, n = st.parameterCount(); i <= n; ++i) {
        const QString name = st.parameterName(i);
        const auto it = params_.find(name);
        if (it == params_.end()) throw EDatabaseError("参数“" + name + "”没有指定值");
        const QVariant& v = it->second;
        if (v.isNull()) st.bindNull(i);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) st.bindDouble(i, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) st.bindInt(i, v.toLongLong());
        else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime dt = v.toDateTime();
            // A QDate binds as that day. A QDateTime binds as its date and time when valid;
            // otherwise it gives an invalid day that the next line refuses.
            const regional::DayTime day = v.typeId() == QMetaType::QDate ? regional::DayTime{v.toDate()}
                                          : dt.isValid()                 ? regional::DayTime{dt.date(), dt.time()}
                                                                         : regional::DayTime{};
            if (!day.isValid()) throw EDatabaseError("参数“" + name + "”不是有效的日期时间");
            st.bindText(i, regional::toStoreText(day).toUtf8());
        }
        else st.bindText(i, v.toString().toUtf8());
    }

    // The one-shot flag from OpenUnread becomes unread_. The statement is prepared and its columns
    // described, but no row is read.
    if (deferRows_) {
        deferRows_ = false;
        unread_ = true;
    }
    // A statement on one table follows that table's version, any other the
    // whole store's.
    versionTable_ = keyed && text.count(QStringLiteral("select"), Qt::CaseInsensitive) == 1 ? table : QString();
    // The version is taken before any row is read, so the rows are at least as new as version_.
    const quint64 now = versionNow();
    // The same rows loaded already by another query are shared, not read again.
    QString shareKey;
    // Rows read inside a transaction are never shared. The key joins the SQL with each parameter's
    // name and paramText, separated by \x1f.
    if (keyed && !handle->inTransaction()) {
        shareKey = text;
        for (const auto& [name, value] : params_) shareKey += '\x1f' + name + '=' + paramText(value);
        if (!unread_ && adoptLoaded(shareKey, now)) return;
    }

    const int first = keyed ? 1 : 0;
    const int cols = st.columnCount() - first;
    QStringList names;
    std::vector<FieldKind> kinds;
    std::vector<bool> declared;
    for (int c = 0; c < cols; ++c) {
        names << st.columnName(c + first);
        const std::optional<FieldKind> kind = st.declaredKind(c + first);
        // Columns with no declared kind start as Text; the first row can still make them Number.
        kinds.push_back(kind.value_or(FieldKind::Text));
        declared.push_back(kind.has_value());
    }
    RowStore rows;
    rows.reset(cols);
    bool firstRow = true;
    bool ascending = true;
    qint64 lastKey = 0;
    // While unread_ is set, no row is stepped, leaving an empty RowStore with the right column
    // count.
    while (!unread_ && st.step()) {
        if (firstRow) {
            // A computed column takes its kind from what it holds.
            for (int c = 0; c < cols; ++c) {
                const CellType t = st.cell(c + first).type;
                if (!declared[size_t(c)] && (t == CellType::Int || t == CellType::Real))
                    kinds[size_t(c)] = FieldKind::Number;
            }
        } else if (keyed && st.cell(0).integer <= lastKey) {
            ascending = false;
        }
        if (keyed) lastKey = st.cell(0).integer;
        firstRow = false;
        st.appendRowTo(rows, keyed);
    }
    if (!unread_ && readHook()) readHook()(text, rows.rows());

    rows_ = std::move(rows);
    names_ = names;
    kinds_ = std::move(kinds);
    table_ = table;
    // Whole-table rows need a single-table version, keys in ascending order and a select that
    // dialect::wholeTableSelect accepts; only such rows can be caught up row by row.
    wholeTable_ = !versionTable_.isEmpty() && ascending && dialect::wholeTableSelect(text);
    shareKey_ = shareKey;
    version_ = exactAt_ = now;
    handleSerial_ = handle->serial();
    changedFrom_.clear();
    changes_.clear();
    // Only rows actually read are remembered, at the version taken before reading.
    if (!shareKey.isEmpty() && !unread_) handle->snapshots().remember(shareKey, rows_, meta(), now);
    opened();
}

namespace {
// For serial 3 and version 17 the key is "3:17" then \x1f then the share key, so it changes when
// the store handle, the exact version or the statement changes.
QString contentKeyOf(quint64 serial, quint64 exactAt, const QString& shareKey) {
    return QString::number(serial) + ':' + QString::number(exactAt) + '\x1f' + shareKey;
}
}  // namespace

QString TADOQuery::contentKey() const {
    // Empty whenever the rows are not known to be exact, so two empty keys never name the same
    // content.
    if (!Active() || unread_ || shareKey_.isEmpty() || exactAt_ == 0) return {};
    return contentKeyOf(handleSerial_, exactAt_, shareKey_);
}

const std::vector<ChangedRow>* TADOQuery::changesSince(const QString& earlierKey) const {
    // Returns nullptr unless the caller's key is exactly the one before the last catch-up and the
    // rows are still the ones after it. changes_ holds only the step between those two keys.
    if (changedFrom_.isEmpty() || earlierKey != changedFrom_ || contentKey() != changedTo_) return nullptr;
    return &changes_;
}

// True only for whole-table rows whose exact version is still the current one, that is, when
// nothing has written the table since.
bool TADOQuery::exactNow() { return wholeTable_ && exactAt_ != 0 && exactAt_ == versionNow(); }

void TADOQuery::stillExact(bool wereExact) { exactAt_ = wereExact ? versionNow() : 0; }

// A single-table query follows that table's version and any other statement the store's, both
// taken from the store's catchUp().
quint64 TADOQuery::versionNow() {
    const TableVersions& v = connection_->handle()->catchUp();
    return versionTable_.isEmpty() ? v.store() : v.table(versionTable_);
}

namespace {
// Whether rows of a whole table read at `since` can be made exact by reading
// again the rows written since, which `written` receives: only when this
// program's writes are all that changed the table, and not too many of them
// (beyond an eighth of the rows a whole read costs less).
bool canCatchUp(Store& handle, const QString& table, bool wholeTable, quint64 since, int rows,
                std::vector<qint64>& written) {
    // Up to 1000 written rows always qualify; beyond that, at most an eighth of the rows do. For
    // 40000 rows, 3000 written rows qualify (limit 5000), while for 16000 rows 3000 do not (limit
    // 2000).
    return wholeTable && handle.catchUp().rowsWrittenSince(table, since, written) &&
           (written.size() <= 1000 || written.size() <= size_t(rows) / 8);
}

// Cells that are not numbers become nullopt, so a change can tell an empty column from a zero.
std::vector<std::optional<double>> numbersOf(const RowStore& rows, int row) {
    std::vector<std::optional<double>> numbers;
    numbers.reserve(size_t(rows.columns()));
    for (int c = 0; c < rows.columns(); ++c) {
        bool ok = false;
        const double v = numberOf(rows.cell(row, c), &ok);
        numbers.push_back(ok ? std::optional<double>(v) : std::nullopt);
    }
    return numbers;
}

std::vector<CellValue> valuesOf(const Cursor& st, int first, int count) {
    std::vector<CellValue> values;
    values.reserve(size_t(count));
    for (int c = 0; c < count; ++c) values.push_back(CellValue::fromRef(st.cell(c + first)));
    return values;
}
}  // namespace

// Uses a snapshot only when it is at the current version or can be caught up; otherwise it returns
// false and Open reads the rows itself.
bool TADOQuery::adoptLoaded(const QString& key, quint64 now) {
    const std::shared_ptr<Store> handle = connection_->handle();
    auto found = handle->snapshots().take(key);
    if (!found) return false;
    std::vector<ChangedRow> changes;
    if (found->version != now) {
        std::vector<qint64> written;
        if (!canCatchUp(*handle, found->meta.table, found->meta.wholeTable, found->version, found->rows.rows(),
                        written))
            return false;
        changes = bringUpToDate(found->rows, found->meta.table, written);
    }
    rows_ = std::move(found->rows);
    names_ = found->meta.names;
    kinds_ = found->meta.kinds;
    table_ = found->meta.table;
    wholeTable_ = found->meta.wholeTable;
    shareKey_ = key;
    version_ = exactAt_ = now;
    handleSerial_ = handle->serial();
    // A change list is offered only when the snapshot was exact when kept and has been brought
    // forward; otherwise changesSince finds no earlier key to match.
    changedFrom_ = found->exactAt != 0 && found->version != now ? contentKeyOf(handleSerial_, found->exactAt, key)
                                                                 : QString();
    changedTo_ = contentKeyOf(handleSerial_, now, key);
    changes_ = std::move(changes);
    // The adopted rows go back to the snapshots at the new version, so the next query with the
    // same key can adopt them as well.
    handle->snapshots().remember(key, rows_, meta(), now);
    opened();
    return true;
}

// The rows of `keys` read again from the store into `rows`, which holds the
// whole table in key order: each takes its stored state, is added in its
// place, or goes.
std::vector<ChangedRow> TADOQuery::bringUpToDate(RowStore& rows, const QString& table,
                                                 const std::vector<qint64>& keys) {
    // Each key is binary-searched to its lower bound. With rows keyed [2, 5, 9], a stored key 7 is
    // inserted at index 2, key 5 is replaced if still stored and removed if not, and a key neither
    // held nor stored records no change.
    std::vector<ChangedRow> changes;
    const QString sql = "SELECT rowid, * FROM " + RowWriter::quoteName(table) + " WHERE rowid=?1";
    const std::unique_ptr<Cursor> cursor = connection_->handle()->prepare(sql);
    Cursor& st = *cursor;
    int found = 0;
    for (const qint64 key : keys) {
        int lo = 0, hi = rows.rows();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (rows.key(mid) < key) lo = mid + 1;
            else hi = mid;
        }
        const bool held = lo < rows.rows() && rows.key(lo) == key;
        ChangedRow change;
        if (held) change.before = numbersOf(rows, lo);
        st.reset();
        st.bindInt(1, key);
        if (st.step()) {
            ++found;
            const std::vector<CellValue> values = valuesOf(st, 1, rows.columns());
            if (held) rows.replaceRow(lo, key, values);
            else rows.insertRow(lo, key, values);
            change.after = numbersOf(rows, lo);
        } else if (held) {
            rows.removeRow(lo);
        }
        // before is filled only for held rows and after only for stored ones, so a change with
        // both empty would say nothing.
        if (!change.before.empty() || !change.after.empty()) changes.push_back(std::move(change));
    }
    // The hook is told how many of the keys were still in the store, not how many were asked for.
    if (readHook()) readHook()(sql, found);
    return changes;
}

void TADOQuery::CatchUp(bool aroundCurrentRow) {
    // Only a browsing query that has read its rows is caught up, so a pending edit or insert is
    // never disturbed.
    if (!Active() || unread_ || state_ != State::Browse) return;
    const std::shared_ptr<Store> handle = connection_->handle();
    if (handle->inTransaction()) return;
    const quint64 now = versionNow();
    // Rows known to be exact since this query's own writes need only what came after.
    const quint64 since = exactAt_ != 0 ? exactAt_ : version_;
    if (since == now) return;
    std::vector<qint64> written;
    if (canCatchUp(*handle, table_, wholeTable_, since, rows_.rows(), written)) {
        const qint64 current = cur_ >= 0 && cur_ < rows_.rows() ? rows_.key(cur_) : 0;
        // binary_search needs written in ascending key order. When the current row itself changed
        // and aroundCurrentRow is set, the rows are left as they are.
        if (aroundCurrentRow && std::binary_search(written.begin(), written.end(), current)) return;
        const QString before = contentKey();
        std::vector<ChangedRow> changes = bringUpToDate(rows_, table_, written);
        version_ = exactAt_ = now;
        changedFrom_ = before;
        changedTo_ = contentKey();
        changes_ = std::move(changes);
        if (!shareKey_.isEmpty()) handle->snapshots().remember(shareKey_, rows_, meta(), now);
        // The current row stays the current row, or its place does when it went.
        int lo = 0, hi = rows_.rows();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (rows_.key(mid) < current) lo = mid + 1;
            else hi = mid;
        }
        ++generation_;
        // The cursor goes to the lower bound of the old key. With keys [2, 5, 9] and the current
        // row 5 deleted, the rows become [2, 9], lo is 1 and the cursor lands on 9; past the end
        // it is clamped to the last row.
        cur_ = rows_.rows() == 0 ? -1 : std::min(lo, rows_.rows() - 1);
        bof_ = eof_ = rows_.rows() == 0;
        notify(DataSetEvent::Opened);
        return;
    }
    // When the rows cannot be caught up, a full read happens only for a store shared by tills and
    // only when the call is not about the current row.
    if (aroundCurrentRow || !handle->sharedByTills()) return;
    Close();
    Open();
}

// Every fresh load starts in Browse on the first row with bof_ set. The generation bump means undo
// closures from before the load do nothing.
void TADOQuery::opened() {
    buffer_.clear();
    restsOn_.clear();
    modified_ = false;
    ++generation_;
    state_ = State::Browse;
    cur_ = rows_.rows() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rows_.rows() == 0;
    notify(DataSetEvent::Opened);
}

void TADOQuery::OpenUnread() {
    if (Active()) return;
    deferRows_ = true;
    // On failure both flags are cleared, so a later Open reads rows normally.
    readBeforeWrites_ = false;
    try {
        Open();
    } catch (...) {
        deferRows_ = unread_ = false;
        throw;
    }
}

void TADOQuery::OpenDeferred() {
    if (Active()) return;
    OpenUnread();
    // Inside a transaction a late read could miss writes that a rollback
    // takes back, which a read now would have shown.
    if (connection_->handle()->inTransaction()) readRows();
    // readBeforeWrites_ is set only when rows are still unread; such queries are then read by
    // readDeferredBefore before any write.
    readBeforeWrites_ = unread_;
}

namespace {
// Whether the rows of `q` may come from `table`: a statement on one table with
// no query inside it reads only that table.
bool mayReadFrom(const TADOQuery& q, const QString& table) {
    // True for queries with no single table, for statements with more than one select, and for the
    // named table; only a plain select on another table is skipped.
    const QString sql = q.SQL.Text();
    return q.Table().isEmpty() || sql.count(QStringLiteral("select"), Qt::CaseInsensitive) != 1 ||
           q.Table().compare(table, Qt::CaseInsensitive) == 0;
}
}  // namespace

// Before this query writes a table, other queries on the same store that have deferred reads and
// may read that table read their rows now, so they show the store as it was before the write.
void TADOQuery::readDeferredBefore(const QString& table) {
    const std::shared_ptr<Store> handle = connection_->handle();
    std::vector<TADOQuery*> due;
    for (TADOQuery* q : liveQueries())
        if (q != this && q->unread_ && q->readBeforeWrites_ && q->connection_ && q->connection_->Connected() &&
            q->connection_->handle() == handle && mayReadFrom(*q, table))
            due.push_back(q);
    // Reading tells listeners, which may close or destroy other queries.
    for (TADOQuery* q : due)
        if (liveQueries().count(q) && q->unread_) q->readRows();
}

void TADOQuery::setReadHook(std::function<void(const QString&, int)> hook) { readHook() = std::move(hook); }

void TADOQuery::readRows() {
    // Clears unread_ and the state first, so Open runs a real read in place of returning early.
    unread_ = false;
    state_ = State::Inactive;
    Open();
}

int TADOQuery::RecordCount() const {
    // touch() runs before the check, and an inactive query reports 0 rows.
    touch();
    return Active() ? rows_.rows() : 0;
}

void TADOQuery::Close() {
    if (!Active()) return;
    // Rows that are exact, or can be made exact from the rows this program
    // wrote, stay for a query that opens the same statement again soon.
    if (!unread_ && !shareKey_.isEmpty() && connection_ && connection_->Connected() &&
        !connection_->handle()->inTransaction()) {
        const std::shared_ptr<Store> handle = connection_->handle();
        std::vector<qint64> written;
        if (version_ == versionNow() || canCatchUp(*handle, table_, wholeTable_, version_, rows_.rows(), written))
            handle->snapshots().keep(shareKey_, std::move(rows_), meta(), version_, exactAt_);
    }
    shareKey_.clear();
    changedFrom_.clear();
    changedTo_.clear();
    changes_.clear();
    exactAt_ = 0;
    unread_ = readBeforeWrites_ = false;
    state_ = State::Inactive;
    rows_.reset(0);
    names_.clear();
    kinds_.clear();
    table_.clear();
    buffer_.clear();
    restsOn_.clear();
    modified_ = false;
    ++generation_;
    cur_ = -1;
    bof_ = eof_ = true;
    notify(DataSetEvent::Closed);
}

void TADOQuery::requireActive() const {
    if (!Active()) throw EDatabaseError(QStringLiteral("数据集没有打开，无法执行此操作"));
}

void TADOQuery::requireWritable() const {
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        throw EDatabaseError(QStringLiteral("数据集不在编辑或新增状态"));
}

// Moving with a modified edit posts it, and moving with an unmodified one cancels it, so a move
// never leaves an edit pending.
void TADOQuery::checkBrowseMode() {
    if (state_ == State::Edit || state_ == State::Insert) {
        if (modified_) Post();
        else Cancel();
    }
}

void TADOQuery::moveCursor(int index) {
    if (index != cur_) {
        cur_ = index;
        notify(DataSetEvent::Moved);
    }
}

void TADOQuery::SetRecNo(int recNo) {
    touch();
    requireActive();
    checkBrowseMode();
    if (rows_.rows() == 0) return;
    // Record numbers start at 1 and are clamped: 0 goes to the first row, and 1000 on ten rows
    // goes to the tenth.
    const int index = std::clamp(recNo - 1, 0, rows_.rows() - 1);
    bof_ = eof_ = false;
    moveCursor(index);
}

void TADOQuery::First() {
    touch();
    requireActive();
    checkBrowseMode();
    bof_ = true;
    eof_ = rows_.rows() == 0;
    if (rows_.rows() > 0) moveCursor(0);
}

void TADOQuery::Last() {
    touch();
    requireActive();
    checkBrowseMode();
    eof_ = true;
    bof_ = rows_.rows() == 0;
    if (rows_.rows() > 0) moveCursor(rows_.rows() - 1);
}

void TADOQuery::Next() {
    touch();
    requireActive();
    checkBrowseMode();
    bof_ = false;
    // At the last row Next sets eof_ without moving, so a loop on eof_ ends after the last row.
    if (cur_ + 1 < rows_.rows()) {
        eof_ = false;
        moveCursor(cur_ + 1);
    } else {
        eof_ = true;
    }
}

void TADOQuery::Prior() {
    touch();
    requireActive();
    checkBrowseMode();
    eof_ = false;
    if (cur_ > 0) {
        bof_ = false;
        moveCursor(cur_ - 1);
    } else {
        bof_ = true;
    }
}

void TADOQuery::Edit() {
    touch();
    requireActive();
    if (state_ == State::Edit || state_ == State::Insert) return;
    if (table_.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能修改"));
    // Editing an empty result starts an insert instead.
    if (rows_.rows() == 0) {
        Append();
        return;
    }
    // One slot per column, where nullopt means the column is unchanged and keeps its stored value.
    buffer_.assign(size_t(fieldCount()), std::nullopt);
    restsOn_.clear();
    modified_ = false;
    state_ = State::Edit;
    notify(DataSetEvent::StateChanged);
}

void TADOQuery::RestOn(const QStringList& fields) {
    requireWritable();
    for (const QString& name : fields) {
        // Each name is checked as it is added, so a name that does not exist throws after the
        // earlier names are already added.
        const int col = fieldIndex(name);
        if (col < 0) throw EDatabaseError("找不到字段“" + name + "”");
        restsOn_.push_back(col);
    }
}

bool TADOQuery::Resync() {
    touch();
    requireActive();
    if (state_ == State::Edit || state_ == State::Insert)
        throw EDatabaseError(QStringLiteral("数据集正在编辑，不能重新读取当前记录"));
    if (table_.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能重新读取"));
    if (cur_ < 0) throw EDatabaseError(QStringLiteral("没有当前记录"));
    const std::shared_ptr<Store> handle = connection_->handle();
    // The row is read again by key alone, whatever the query's own SQL selects.
    QString sql = "SELECT rowid, * FROM " + RowWriter::quoteName(table_) + " WHERE rowid=?1";
    if (handle->inTransaction()) sql += QStringLiteral(" FOR UPDATE");
    const std::unique_ptr<Cursor> st = handle->prepare(sql);
    const qint64 key = rows_.key(cur_);
    st->bindInt(1, key);
    const bool found = st->step();
    std::vector<CellValue> now;
    if (found) now = valuesOf(*st, 1, rows_.columns());
    if (readHook()) readHook()(sql, found ? 1 : 0);
    std::vector<CellValue> old = rows_.rowValues(cur_);
    if (!found) {
        // Nothing of ours: no undo, and the rows were not the store's.
        exactAt_ = 0;
        rows_.removeRow(cur_);
        if (cur_ >= rows_.rows()) cur_ = rows_.rows() - 1;
        eof_ = bof_ = rows_.rows() == 0;
        notifyChange(DataSetEvent::Deleted, std::move(old), true);
        return false;
    }
    // Text matches only text with the same bytes, and other cells must match in type and in both
    // numeric fields.
    const auto same = [](const CellValue& a, const CellValue& b) {
        const CellRef x = a.ref(), y = b.ref();
        if (x.isText() || y.isText()) return x.isText() && y.isText() && a.text == b.text;
        return x.type == y.type && x.real == y.real && x.integer == y.integer;
    };
    if (!std::equal(old.begin(), old.end(), now.begin(), now.end(), same)) {
        // The row now differs from what the rows held at exactAt_, so they are no longer known to
        // be exact.
        exactAt_ = 0;
        rows_.replaceRow(cur_, key, now);
        notifyChange(DataSetEvent::Posted, std::move(old), true);
    }
    return true;
}

void TADOQuery::Append() {
    touch();
    requireActive();
    if (table_.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能新增"));
    checkBrowseMode();
    buffer_.assign(size_t(fieldCount()), std::nullopt);
    restsOn_.clear();
    modified_ = false;
    state_ = State::Insert;
    eof_ = true;
    notify(DataSetEvent::StateChanged);
}

void TADOQuery::Cancel() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    buffer_.clear();
    restsOn_.clear();
    modified_ = false;
    state_ = State::Browse;
    notify(DataSetEvent::StateChanged);
}

CellRef TADOQuery::currentCell(int col) const {
    requireActive();
    touch();
    if (col < 0 || col >= fieldCount()) throw EDatabaseError(QStringLiteral("字段序号超出范围"));
    // In Edit or Insert a buffered value shadows the stored cell, and an insert reads null for any
    // column it has not set.
    if ((state_ == State::Edit || state_ == State::Insert) && buffer_[size_t(col)]) {
        return buffer_[size_t(col)]->ref();
    }
    if (state_ == State::Insert || cur_ < 0) return {};
    return rows_.cell(cur_, col);
}

void TADOQuery::setCell(int col, CellValue value) {
    requireWritable();
    buffer_[size_t(col)] = std::move(value);
    modified_ = true;
}

void TADOQuery::Post() {
    requireActive();
    if (state_ != State::Edit && state_ != State::Insert) return;
    const std::shared_ptr<Store> handle = connection_->handle();
    RowWriter writer(*handle, table_, names_);
    const int cols = fieldCount();
    std::vector<CellValue> previous;
    bool hasPrevious = false;
    // Rows of a whole table stay exact through this query's own writes.
    const bool wereExact = exactNow();
    std::vector<int> set;
    std::vector<CellValue> values;
    // Only columns given a value are written; the others keep their stored values in an edit, and
    // stay null in the local row of an insert.
    for (int c = 0; c < cols; ++c)
        if (buffer_[size_t(c)]) {
            set.push_back(c);
            values.push_back(*buffer_[size_t(c)]);
        }

    try {
        if (state_ == State::Edit) {
            // An edit with nothing changed writes nothing and simply returns to Browse.
            if (!modified_) {
                Cancel();
                return;
            }
            readDeferredBefore(table_);
            // The row rests on what it changes and on what it was computed from.
            std::vector<int> checked = set;
            checked.insert(checked.end(), restsOn_.begin(), restsOn_.end());
            std::sort(checked.begin(), checked.end());
            checked.erase(std::unique(checked.begin(), checked.end()), checked.end());
            const qint64 key = rows_.key(cur_);
            writer.update(key, set, values, checked, rows_, cur_, QStringLiteral("本次修改没有保存"));
            std::vector<CellValue> old = rows_.rowValues(cur_);
            std::vector<CellValue> now = old;
            for (size_t i = 0; i < set.size(); ++i) now[size_t(set[i])] = values[i];
            rows_.replaceRow(cur_, key, now);
            const int index = cur_;
            const quint64 gen = generation_;
            // The undo runs only while this query is alive and has not loaded its rows again.
            // life_ and generation_ stop it from touching a destroyed query or rows that are no
            // longer the same.
            handle->addUndo([this, life = std::weak_ptr<char>(life_), gen, key, index, old] {
                if (!life.expired() && gen == generation_) applyUndoRow(key, index, old, false);
            });
            previous = std::move(old);
            hasPrevious = true;
        } else {
            readDeferredBefore(table_);
            const qint64 key = writer.insert(set, values);
            // A row that a read would not put last leaves the rows out of key order.
            if (rows_.rows() > 0 && key <= rows_.key(rows_.rows() - 1)) wholeTable_ = false;
            std::vector<CellValue> now(static_cast<size_t>(cols));
            for (size_t i = 0; i < set.size(); ++i) now[size_t(set[i])] = values[i];
            rows_.appendRow(key, now);
            const int index = rows_.rows() - 1;
            const quint64 gen = generation_;
            handle->addUndo([this, life = std::weak_ptr<char>(life_), gen, key, index] {
                if (!life.expired() && gen == generation_) applyUndoRow(key, index, std::nullopt, true);
            });
            // The new row becomes the current row.
            cur_ = index;
        }
    } catch (...) {
        // A refused write leaves nothing pending that a later move could post.
        Cancel();
        throw;
    }
    buffer_.clear();
    restsOn_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    state_ = State::Browse;
    // Exactness is kept only if the rows were exact before the write and still form a whole table
    // in key order.
    stillExact(wereExact && wholeTable_);
    notifyChange(DataSetEvent::Posted, std::move(previous), hasPrevious);
    notify(DataSetEvent::Moved);
    if (handle->inTransaction()) Store::runWriteHook();
}

// An undone write is not in the store's versions for this query, so exactAt_ is cleared. Any
// pending edit is dropped, and the row is removed, restored in place or put back at its old index,
// clamped to the end.
void TADOQuery::applyUndoRow(qint64 key, int index, std::optional<std::vector<CellValue>> old, bool removeRow) {
    exactAt_ = 0;
    buffer_.clear();
    restsOn_.clear();
    modified_ = false;
    if (state_ != State::Inactive) state_ = State::Browse;
    if (removeRow) {
        if (index < rows_.rows() && rows_.key(index) == key) rows_.removeRow(index);
    } else if (old) {
        if (index < rows_.rows() && rows_.key(index) == key) rows_.replaceRow(index, key, *old);
        else rows_.insertRow(std::min(index, rows_.rows()), key, *old);
    }
    if (cur_ >= rows_.rows()) cur_ = rows_.rows() - 1;
    if (cur_ < 0 && rows_.rows() > 0) cur_ = 0;
    eof_ = bof_ = rows_.rows() == 0;
    notify(DataSetEvent::Opened);
}

void TADOQuery::Delete() {
    touch();
    requireActive();
    // Deleting during an insert only discards the unsaved row; an edit is cancelled before the
    // delete, not posted.
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (rows_.rows() == 0 || cur_ < 0) throw EDatabaseError(QStringLiteral("没有可以删除的记录"));
    if (table_.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能删除"));
    readDeferredBefore(table_);
    const std::shared_ptr<Store> handle = connection_->handle();
    const bool wereExact = exactNow();
    const qint64 key = rows_.key(cur_);
    // A deletion rests on the whole row as it was read.
    try {
        RowWriter(*handle, table_, names_).remove(key, rows_, cur_, QStringLiteral("没有删除"));
    } catch (const ERecordChanged&) {
        // The row shows as it is stored now, so a second try rests on what
        // the user then sees.
        if (!handle->inTransaction()) {
            try {
                Resync();
            } catch (const EJxcError&) {
            }
        }
        throw;
    }
    std::vector<CellValue> old = rows_.rowValues(cur_);
    const int index = cur_;
    rows_.removeRow(cur_);
    const quint64 gen = generation_;
    handle->addUndo([this, life = std::weak_ptr<char>(life_), gen, key, index, old] {
        if (!life.expired() && gen == generation_) applyUndoRow(key, index, old, false);
    });
    if (cur_ >= rows_.rows()) cur_ = rows_.rows() - 1;
    eof_ = bof_ = rows_.rows() == 0;
    // Stays exact only if the rows were exact before this query's own delete.
    stillExact(wereExact);
    notifyChange(DataSetEvent::Deleted, std::move(old), true);
    if (handle->inTransaction()) Store::runWriteHook();
}

TField TADOQuery::FieldByName(const QString& name) {
    const int i = fieldIndex(name);
    if (i < 0) throw EDatabaseError("找不到字段“" + name + "”");
    return TField(this, i);
}

int TADOQuery::fieldIndex(const QString& name) const {
    // Names are compared case-insensitively and the first match wins.
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TADOQuery::CancelAllPending() {
    // Drops every query's pending edit or insert without posting it.
    for (TADOQuery* q : liveQueries()) q->Cancel();
}

bool TADOQuery::cellIsNull(int row, int col) const { touch(); return rows_.cell(row, col).isNull(); }

QString TADOQuery::cellText(int row, int col) const { touch(); return cellToText(rows_.cell(row, col), kinds_[size_t(col)]); }

double TADOQuery::cellNumber(int row, int col, bool* ok) const { touch(); return numberOf(rows_.cell(row, col), ok); }

bool TADOQuery::previousIsNull(int col) const {
    // The previous values exist only while notifyChange is telling listeners; outside that, every
    // column reads as null.
    return !hasPrevious_ || size_t(col) >= previous_.size() || previous_[size_t(col)].type == CellType::Null;
}

double TADOQuery::previousNumber(int col, bool* ok) const {
    if (previousIsNull(col)) {
        if (ok) *ok = false;
        return 0;
    }
    return numberOf(previous_[size_t(col)].ref(), ok);
}

void TADOQuery::notifyChange(DataSetEvent e, std::vector<CellValue> previous, bool hasPrevious) {
    previous_ = std::move(previous);
    hasPrevious_ = hasPrevious;
    notify(e);
    previous_.clear();
    hasPrevious_ = false;
}

bool TADOQuery::cellDateTime(int row, int col, QDate& day, QTime& time) const {
    const CellRef r = rows_.cell(row, col);
    // Returns false for non-text cells. For text it fills day and time even when they are invalid,
    // and the return value says whether they are valid.
    if (!r.isText())
        return false;
    const regional::DayTime v = regional::fromStoreText(textOf(r));
    day = v.day;
    time = v.time;
    return v.isValid();
}

int TADOQuery::subscribe(Listener listener) {
    // Handles only increase, so an unsubscribed handle is never given to a new listener.
    const int h = nextListener_++;
    listeners_[h] = std::move(listener);
    return h;
}

void TADOQuery::unsubscribe(int handle) { listeners_.erase(handle); }

void TADOQuery::notify(DataSetEvent e) {
    // A listener may unsubscribe while being told.
    auto copy = listeners_;
    // Iterating a copy keeps the loop valid when a listener subscribes or unsubscribes, and the
    // count check skips any listener removed during the loop.
    for (auto& [h, l] : copy)
        if (listeners_.count(h)) l(e);
}
