/*
 * Runs one of the engine's statements on the server through its store. Binding turns each value
 * into text, and the first step after a reset sends the statement and then reads the stream it
 * returns one row at a time. Cells turn the server's text back into the engine's cells by each
 * column's type Oid. The prepared statement is fetched again when the session's generation has
 * moved on. Inside a transaction, writes are queued with the store rather than run, and their
 * outcome arrives with the next answer.
 */
#include "db/pg/PgCursor.h"

#include "db/pg/PgResultStream.h"
#include "db/pg/PgStore.h"

#include <charconv>
#include <libpq-fe.h>

namespace {

// Type Oids of the values the store's tables and statements return.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

enum class ValueKind { Int, Real, Bool, Text };

// Any Oid not listed here falls to Text, dates and timestamps included.
ValueKind valueKind(Oid type) {
    switch (type) {
        case kInt8:
        case kInt2:
        case kInt4:
        case kOid:
            return ValueKind::Int;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return ValueKind::Real;
        case kBool:
            return ValueKind::Bool;
        default:
            return ValueKind::Text;
    }
}

// Date and time types are picked out first, because valueKind would call them Text.
FieldKind fieldKind(Oid type) {
    if (type == kDate || type == kTimestamp || type == kTimestampTz) return FieldKind::DateTime;
    return valueKind(type) == ValueKind::Text ? FieldKind::Text : FieldKind::Number;
}

QByteArray textOf(const CellRef& v) {
    switch (v.type) {
        case CellType::Real:
            // Uses 17 significant digits so the double reads back unchanged on the server; for
            // example, 0.1 is sent as 0.10000000000000001.
            return QByteArray::number(v.real, 'g', 17);
        case CellType::Int:
            return QByteArray::number(v.integer);
        default:
            return QByteArray(v.text, qsizetype(v.length));
    }
}

}  // namespace

PgCursor::PgCursor(std::shared_ptr<PgStore> store, const QString& statement)
    : store_(std::move(store)),
      statement_(statement),
      p_(store_->statementFor(statement)),
      values_(static_cast<size_t>(p_.parameters.size())) {}

const PGresult* PgCursor::description() const {
    // Wanted before the statement ran: it is prepared now, in a round trip
    // of its own; else its first run brings it.
    if (!p_.description) store_->describe(p_);
    return static_cast<const PGresult*>(p_.description.get());
}

PgCursor::~PgCursor() = default;

void PgCursor::bind(int i, const CellRef& v) {
    // Parameters are numbered from 1, and an index outside 1..count is ignored. A null cell binds
    // as no value.
    if (i < 1 || size_t(i) > values_.size()) return;
    values_[size_t(i - 1)] = v.isNull() ? std::nullopt : std::optional<QByteArray>(textOf(v));
}

bool PgCursor::step() {
    store_->connection().refuseWhileWaiting();
    if (!started_) start();
    row_.reset();
    // A run whose statement could not even be sent has no rows.
    if (!result_) return false;
    row_ = result_->next();
    if (row_) return true;
    // counted_ makes noteWrite happen at most once per run: after the last row has been read, and
    // only if the run wrote rows.
    if (result_->rowsWritten() > 0 && !counted_) {
        counted_ = true;
        store_->noteWrite();
    }
    return false;
}

void PgCursor::reset() {
    result_.reset();
    row_.reset();
    // Clearing started_ makes the next step send the statement again with the current bindings.
    started_ = counted_ = false;
}

void PgCursor::start() {
    store_->beforeStatement();
    pg::Session& session = store_->session();
    // The server forgets the statements prepared on it when the connection
    // is made again, or when too many of them made it drop them all.
    if (p_.generation != session.generation()) p_ = store_->statementFor(statement_);
    started_ = true;
    std::function<void(qint64)> written;
    if (!p_.writtenTable.isEmpty())
        written = [store = store_.get(), table = p_.writtenTable](qint64 key) { store->rowWritten(table, key); };
    result_ = store_->send(statement_, p_, values_, written);
}

int PgCursor::columnCount() const { return PQnfields(description()); }
QString PgCursor::columnName(int col) const { return QString::fromUtf8(PQfname(description(), col)); }
std::optional<FieldKind> PgCursor::declaredKind(int col) const { return fieldKind(PQftype(description(), col)); }

CellRef PgCursor::cell(int col) const {
    // Gives an empty cell when there is no current row (before the first step or after the last)
    // or when the value is SQL NULL.
    if (!row_ || PQgetisnull(row_->get(), 0, col)) return {};
    return pg::cellOf(PQgetvalue(row_->get(), 0, col), PQgetlength(row_->get(), 0, col), PQftype(description(), col));
}

CellRef pg::cellOf(const char* text, int length, unsigned type) {
    CellRef r;
    switch (valueKind(type)) {
        case ValueKind::Int:
            r.type = CellType::Int;
            std::from_chars(text, text + length, r.integer);
            break;
        case ValueKind::Real:
            r.type = CellType::Real;
            std::from_chars(text, text + length, r.real);
            break;
        case ValueKind::Bool:
            r.type = CellType::Int;
            // The server's text form of a boolean is 't' or 'f', so only 't' gives 1.
            r.integer = text[0] == 't' ? 1 : 0;
            break;
        case ValueKind::Text:
            // The cell points into the result's own memory, so it is valid only while row_ holds
            // that row.
            r.type = CellType::ShortText;
            r.text = text;
            r.length = uint32_t(length);
    }
    return r;
}

// Before any run, this and insertedKey return 0.
qint64 PgCursor::rowsChanged() const { return result_ ? result_->rowsWritten() : 0; }
qint64 PgCursor::insertedKey() const { return result_ ? result_->lastKey() : 0; }

void PgCursor::writeOne(std::function<void(qint64 key)> written, const std::function<void()>& refused) {
    store_->connection().refuseWhileWaiting();
    // Inside a transaction the write goes with what follows it, and its
    // outcome comes with that answer: one round trip less for each.
    if (!store_->maySendLater()) {
        Cursor::writeOne(std::move(written), refused);
        return;
    }
    // Drops the previous run's stream, so a later step starts a fresh run instead of reading the
    // rest of an old one.
    reset();
    store_->sendLater(statement_, values_, std::move(written), refused);
}

void PgCursor::insertRows() {
    store_->connection().refuseWhileWaiting();
    if (!store_->maySendLater()) {
        Cursor::insertRows();
        return;
    }
    reset();
    // Queued with no key callback and no refusal handler, so the inserted keys are not reported
    // back.
    store_->sendLater(statement_, values_, {}, {});
}
