#include "db/pg/PgChangeLog.h"

#include "core/Errors.h"
#include "db/schema/Schema.h"
#include "db/store/TableVersions.h"
#include "db/pg/PgCursor.h"
#include "db/pg/PgSession.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace pg {

namespace {
// More changes by other tills than this since the last look make the tables
// unknown instead of followed row by row.
constexpr int kMostChangesFollowed = 50'000;

// A catch-up that names a few rows of a table reads them again, on a distant
// server an exchange of its own. The log's read brings them with it, as they
// are in its snapshot, when it names up to this many keys of the table;
// past it the catch-up reads the table's rows as before.
constexpr int kMostRowsWithLog = 16;
// As many of the table the catch-up is for (TableVersions::wantRowsOf): as
// many as a read by keys asks for in one statement, an answer of a bounded
// size that spares that read's exchange.
constexpr int kMostWantedRowsWithLog = 10'000;

// The tables whose rows come with the log's read: every store has them.
bool rowsCome(const schema::Table& t) { return !t.addedLater; }

const schema::Table* tableNamed(const QString& name) {
    for (const schema::Table& t : schema::kTables)
        if (rowsCome(t) && name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// What the tills have not seen of the log since `since` (an expression of
// type pg_snapshot), all of it in one statement and so in one snapshot:
//   a row with that snapshot, and the name of the table `wanted`;
//   per table the log names, its keys as one array (the fifth column);
//   the rows the first few keys of each table name, each with its cells as
//   one array of texts (the fourth column);
//   but those of `wanted`, many of them, with their cells in columns of
//   their own after the fifth, as a read of the table sends them.
QByteArray logStatement(const QByteArray& since, const schema::Table* wanted) {
    QByteArray wantedCells, noCells;
    if (wanted)
        for (const schema::Column& c : wanted->columns) {
            wantedCells += ", \"" + QByteArray(c.name) + "\"";
            noCells += ", NULL";
        }
    QByteArray sql = "WITH c AS MATERIALIZED (SELECT tbl, row_key FROM jxc_changes_since(" + since +
                     ")) SELECT pg_current_snapshot()::text, " +
                     (wanted ? "'" + QByteArray(wanted->name) + "'" : QByteArray("NULL")) +
                     "::text, NULL::bigint, NULL::text[], NULL::bigint[]";
    // The columns' types, for the rows after.
    if (wanted)
        for (const schema::Column& c : wanted->columns)
            sql += ", (NULL::" + QByteArray(wanted->name) + ").\"" + QByteArray(c.name) + "\"";
    sql += " UNION ALL SELECT NULL, tbl, NULL, NULL, array_agg(row_key)" + noCells + " FROM c GROUP BY tbl";
    for (const schema::Table& t : schema::kTables) {
        if (!rowsCome(t)) continue;
        const QByteArray name = t.name;
        if (&t == wanted) {
            sql += " UNION ALL SELECT NULL, '" + name + "', rowid, NULL, NULL" + wantedCells;
        } else {
            sql += " UNION ALL SELECT NULL, '" + name + "', rowid, ARRAY[";
            for (size_t i = 0; i < t.columns.size(); ++i)
                sql += (i > 0 ? ", \"" : "\"") + QByteArray(t.columns[i].name) + "\"::text";
            sql += "], NULL" + noCells;
        }
        // Those of `wanted` come only when all of them come: no more than
        // the bound, entries counted each time they name a row. They are
        // read by runs of keys (a till's sales are one run), each run as
        // one range of the table's key.
        if (&t == wanted)
            sql +=
                " FROM (SELECT min(k) AS lo, max(k) AS hi FROM (SELECT k, k - row_number() OVER (ORDER BY k) AS run "
                "FROM (SELECT DISTINCT row_key AS k FROM c WHERE tbl = '" +
                name + "') d) n GROUP BY run) r JOIN " + name +
                " ON rowid BETWEEN r.lo AND r.hi WHERE (SELECT count(*) FROM c WHERE tbl = '" + name +
                "') <= " + QByteArray::number(kMostWantedRowsWithLog);
        else
            sql += " FROM " + name + " WHERE rowid IN (SELECT DISTINCT row_key FROM c WHERE tbl = '" + name +
                   "' LIMIT " + QByteArray::number(kMostRowsWithLog + 1) + ")";
    }
    return sql;
}

// The keys of an array of bigints as the server writes it ({1,2,NULL}),
// added to `keys`; false when it holds a NULL.
bool keysOf(const char* text, int length, std::vector<qint64>& keys) {
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '{') ++p;
    while (p < end && *p != '}') {
        qint64 key = 0;
        const std::from_chars_result r = std::from_chars(p, end, key);
        if (r.ec != std::errc()) return false;
        keys.push_back(key);
        p = r.ptr;
        if (p < end && *p == ',') ++p;
    }
    return true;
}

// The cells of a row that came with the log, as a cursor would have read
// them, from a one-dimensional array of texts as the server writes it
// ({a,"b c",NULL,""}). A quoted element with escapes is written unescaped
// into `scratch`, which the cells then point into; false when the array
// does not hold one element per column.
bool cellsOf(const char* text, int length, const schema::Table& t, std::vector<CellRef>& cells, std::string& scratch) {
    cells.assign(t.columns.size(), CellRef{});
    scratch.clear();
    scratch.reserve(size_t(length));  // never moves while cells point into it
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '{') ++p;
    size_t n = 0;
    while (p < end && *p != '}') {
        if (n == cells.size()) return false;
        const char* from;
        size_t size;
        bool null = false;
        if (*p == '"') {
            from = ++p;
            while (p < end && *p != '"' && *p != '\\') ++p;
            if (p < end && *p == '\\') {
                const size_t start = scratch.size();
                scratch.append(from, size_t(p - from));
                for (; p < end && *p != '"'; ++p) {
                    if (*p == '\\' && p + 1 < end) ++p;
                    scratch += *p;
                }
                from = scratch.data() + start;
                size = scratch.size() - start;
            } else {
                size = size_t(p - from);
            }
            ++p;  // the closing quote
        } else {
            from = p;
            while (p < end && *p != ',' && *p != '}') ++p;
            size = size_t(p - from);
            null = size == 4 && std::memcmp(from, "NULL", 4) == 0;
        }
        CellRef& c = cells[n];
        if (!null) {
            if (t.columns[n].kind == FieldKind::Number) {
                c.type = CellType::Real;
                std::from_chars(from, from + size, c.real);
            } else {
                c.type = CellType::ShortText;
                c.text = from;
                c.length = uint32_t(size);
            }
        }
        ++n;
        if (p < end && *p == ',') ++p;
    }
    return n == cells.size();
}
}  // namespace

void ChangeLog::catchUp(Session& session, TableVersions& versions) {
    const bool others = session.othersCommitted();
    if (session.serial() != followedOn_) {
        // A new connection: what was committed while there was none is not
        // known; the log is followed from now on.
        if (everFollowed_) versions.unknownChange();
        follow(session);
        return;
    }
    if (others) readSince(session, versions);
}

QByteArray ChangeLog::catchUpAhead(Session& session, TableVersions& versions, bool unannounced) {
    if (session.serial() != followedOn_ || seen_.isEmpty()) {
        catchUp(session, versions);
        return {};
    }
    if (!session.othersCommitted() && !unannounced) return {};
    // The snapshot is the server's own text (numbers, colons and commas).
    return logStatement("'" + seen_ + "'::pg_snapshot", tableNamed(versions.rowsWanted()));
}

bool ChangeLog::readsAll(const Session& session) const { return session.serial() == followedOn_ && !seen_.isEmpty(); }

void ChangeLog::readAll(Session& session, TableVersions& versions) {
    // What was announced so far is in what the log tells.
    session.othersCommitted();
    Connection& c = session.connection();
    try {
        logRead(c.exec(logStatement("$1::pg_snapshot", tableNamed(versions.rowsWanted())), {seen_}), versions);
    } catch (const EDatabaseError&) {
        logNotRead(versions);
        if (!c.ok() || c.gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::logNotRead(TableVersions& versions) {
    versions.unknownChange();
    followedOn_ = 0;
}

void ChangeLog::followFrom(quint64 serial, const QByteArray& snapshot) {
    followedOn_ = serial;
    everFollowed_ = true;
    seen_ = snapshot;
}

void ChangeLog::follow(Session& session) {
    followedOn_ = session.serial();
    everFollowed_ = true;
    seen_.clear();
    try {
        seen_ = session.connection().exec("SELECT pg_current_snapshot()::text").value(0, 0);
    } catch (const EDatabaseError&) {
        // A wait given up ends the command; else the next statement says
        // what is wrong with the connection.
        followedOn_ = 0;
        if (session.connection().gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::readSince(Session& session, TableVersions& versions) {
    if (seen_.isEmpty()) {
        versions.unknownChange();
        return;
    }
    Connection& c = session.connection();
    try {
        logRead(c.exec(logStatement("$1::pg_snapshot", tableNamed(versions.rowsWanted())), {seen_}), versions);
    } catch (const EDatabaseError&) {
        // The log could not be read: the tables are read whole, and the next
        // statement says what is wrong with the connection. A wait given up
        // ends the command.
        logNotRead(versions);
        if (c.gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::logRead(const Result& r, TableVersions& versions) {
    versions.forgetBrought();
    // The rows of the answer (logStatement): the snapshot's; a table's keys;
    // a row with its cells in an array; a row of the wanted table.
    enum class Kind { Snapshot, Keys, ArrayRow, WantedRow };
    const auto kindOf = [&](int row) {
        if (!r.isNull(row, 0)) return Kind::Snapshot;
        if (!r.isNull(row, 4)) return Kind::Keys;
        return r.isNull(row, 3) ? Kind::WantedRow : Kind::ArrayRow;
    };
    QByteArray now;
    const schema::Table* wanted = nullptr;
    bool pruned = false;
    // The keys the log names, by table: kTables' first, then any other.
    constexpr size_t kKnown = std::size(schema::kTables);
    std::vector<QString> names;
    for (const schema::Table& t : schema::kTables) names.push_back(QString::fromUtf8(t.name));
    std::vector<std::vector<qint64>> named(kKnown);
    const auto tableOf = [&](int row) {
        const char* name = r.value(row, 1);
        for (size_t i = 0; i < names.size(); ++i)
            if (i < kKnown ? std::strcmp(name, schema::kTables[i].name) == 0 : names[i] == r.text(row, 1)) return i;
        names.push_back(r.text(row, 1));
        named.emplace_back();
        return names.size() - 1;
    };
    size_t entries = 0;
    for (int row = 0; row < r.rows(); ++row) {
        const Kind kind = kindOf(row);
        if (kind == Kind::Snapshot) {
            now = r.value(row, 0);
            if (!r.isNull(row, 1)) wanted = tableNamed(r.text(row, 1));
        } else if (kind == Kind::Keys) {
            // A table's entries, but for the mark that the log was pruned.
            if (r.isNull(row, 1)) {
                pruned = true;
                continue;
            }
            std::vector<qint64>& keys = named[tableOf(row)];
            const size_t before = keys.size();
            pruned = pruned || !keysOf(r.value(row, 4), r.length(row, 4), keys);
            entries += keys.size() - before;
        }
    }
    // Past what a row log holds well, a whole read is cheaper anyway.
    if (pruned || now.isEmpty() || entries > size_t(kMostChangesFollowed)) {
        versions.unknownChange();
        if (!now.isEmpty()) seen_ = now;
        return;
    }
    std::vector<size_t> entriesOf;
    for (size_t i = 0; i < named.size(); ++i) {
        std::vector<qint64>& keys = named[i];
        entriesOf.push_back(keys.size());
        for (const qint64 key : keys) versions.rowWritten(names[i], key);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    // The rows as they are now: a catch-up takes them as this handle's own
    // writes are taken, without reading them again. Their figures before
    // are not known. Those of the table the catch-up is for are kept apart,
    // many of them, with the keys whose rows are gone.
    std::vector<QStringList> columns(kKnown);
    for (size_t i = 0; i < kKnown; ++i)
        for (const schema::Column& c : schema::kTables[i].columns) columns[i] << QString::fromUtf8(c.name);
    const auto comeWhole = [&](size_t i) {
        const schema::Table& t = schema::kTables[i];
        if (&t == wanted) return entriesOf[i] <= size_t(kMostWantedRowsWithLog);
        return rowsCome(t) && named[i].size() <= size_t(kMostRowsWithLog);
    };
    const size_t wantedAt = wanted ? size_t(wanted - schema::kTables) : kKnown;
    const bool bringing =
        wanted && comeWhole(wantedAt) && !named[wantedAt].empty() && r.columns() == 5 + int(wanted->columns.size());
    RowStore brought;
    std::vector<qint64> broughtKeys;
    std::vector<unsigned> types;
    if (bringing) {
        brought.reset(int(wanted->columns.size()));
        for (int c = 5; c < r.columns(); ++c) types.push_back(r.columnType(c));
    }
    std::vector<CellRef> cells;
    std::string scratch;
    for (int row = 0; row < r.rows(); ++row) {
        const Kind kind = kindOf(row);
        if (kind != Kind::ArrayRow && kind != Kind::WantedRow) continue;
        const size_t i = tableOf(row);
        if (i >= kKnown || !comeWhole(i) || (kind == Kind::WantedRow) != (i == wantedAt)) continue;
        const schema::Table& t = schema::kTables[i];
        const qint64 key = std::atoll(r.value(row, 2));
        if (!std::binary_search(named[i].begin(), named[i].end(), key)) continue;
        if (kind == Kind::WantedRow) {
            if (!bringing) continue;
            cells.assign(types.size(), CellRef{});
            for (size_t c = 0; c < types.size(); ++c)
                if (!r.isNull(row, 5 + int(c)))
                    cells[c] = cellOf(r.value(row, 5 + int(c)), r.length(row, 5 + int(c)), types[c]);
            brought.appendCells(key, cells.data());
            broughtKeys.push_back(key);
            continue;
        }
        // Should the server ever write them otherwise, the row is read as before.
        if (!cellsOf(r.value(row, 3), r.length(row, 3), t, cells, scratch)) continue;
        std::vector<CellValue> values;
        values.reserve(cells.size());
        for (const CellRef& c : cells) values.push_back(CellValue::fromRef(c));
        versions.rowIs(names[i], key, columns[i], std::move(values), {});
    }
    // A key named whose row did not come is of a row gone.
    if (bringing) {
        std::sort(broughtKeys.begin(), broughtKeys.end());
        std::vector<qint64> gone;
        std::set_difference(named[wantedAt].begin(), named[wantedAt].end(), broughtKeys.begin(), broughtKeys.end(),
                            std::back_inserter(gone));
        versions.rowsBrought(names[wantedAt], columns[wantedAt], std::move(brought), gone);
    }
    seen_ = now;
}

}  // namespace pg
