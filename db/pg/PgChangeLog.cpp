#include "db/pg/PgChangeLog.h"

#include "core/Errors.h"
#include "db/schema/Schema.h"
#include "db/store/TableVersions.h"
#include "db/pg/PgSession.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>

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

// The tables whose rows come with the log's read: every store has them.
bool rowsCome(const schema::Table& t) { return !t.addedLater; }

// What the tills have not seen of the log since `since` (an expression of
// type pg_snapshot), all of it in one statement and so in one snapshot: first
// a row with that snapshot, then the log's entries (table, key), then the
// rows the first few keys of each table name, each with its cells as one
// array of texts in the fourth column (the entries have none there).
QByteArray logStatement(const QByteArray& since) {
    QByteArray sql = "WITH c AS MATERIALIZED (SELECT tbl, row_key FROM jxc_changes_since(" + since +
                     ")) SELECT pg_current_snapshot()::text, NULL::text, NULL::bigint, NULL::text[] "
                     "UNION ALL SELECT NULL, tbl, row_key, NULL FROM c";
    for (const schema::Table& t : schema::kTables) {
        if (!rowsCome(t)) continue;
        const QByteArray name = t.name;
        sql += " UNION ALL SELECT NULL, '" + name + "', rowid, ARRAY[";
        for (size_t i = 0; i < t.columns.size(); ++i)
            sql += (i > 0 ? ", \"" : "\"") + QByteArray(t.columns[i].name) + "\"::text";
        sql += "] FROM " + name + " WHERE rowid IN (SELECT DISTINCT row_key FROM c WHERE tbl = '" + name + "' LIMIT " +
               QByteArray::number(kMostRowsWithLog + 1) + ")";
    }
    return sql;
}

// The elements of a one-dimensional array of texts as the server writes it
// ({a,"b c",NULL,""}): none for NULL.
std::vector<std::optional<QByteArray>> arrayElements(const char* text, int length) {
    std::vector<std::optional<QByteArray>> out;
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '{') ++p;
    while (p < end && *p != '}') {
        QByteArray element;
        if (*p == '"') {
            for (++p; p < end && *p != '"'; ++p) {
                if (*p == '\\' && p + 1 < end) ++p;
                element += *p;
            }
            ++p;  // the closing quote
            out.emplace_back(element);
        } else {
            const char* from = p;
            while (p < end && *p != ',' && *p != '}') ++p;
            element = QByteArray(from, p - from);
            if (element == "NULL") out.emplace_back(std::nullopt);
            else out.emplace_back(element);
        }
        if (p < end && *p == ',') ++p;
    }
    return out;
}

// A cell of a row that came with the log, as a cursor would have read it.
CellValue cellOf(const std::optional<QByteArray>& text, FieldKind kind) {
    CellValue v;
    if (!text) return v;
    if (kind == FieldKind::Number) {
        v.type = CellType::Real;
        std::from_chars(text->constData(), text->constData() + text->size(), v.real);
    } else {
        v.type = CellType::ShortText;
        v.text = *text;
    }
    return v;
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
    return logStatement("'" + seen_ + "'::pg_snapshot");
}

bool ChangeLog::readsAll(const Session& session) const { return session.serial() == followedOn_ && !seen_.isEmpty(); }

void ChangeLog::readAll(Session& session, TableVersions& versions) {
    // What was announced so far is in what the log tells.
    session.othersCommitted();
    Connection& c = session.connection();
    try {
        logRead(c.exec(logStatement("$1::pg_snapshot"), {seen_}), versions);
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
        logRead(c.exec(logStatement("$1::pg_snapshot"), {seen_}), versions);
    } catch (const EDatabaseError&) {
        // The log could not be read: the tables are read whole, and the next
        // statement says what is wrong with the connection. A wait given up
        // ends the command.
        logNotRead(versions);
        if (c.gaveUp() != serverwait::GaveUp::No) throw;
    }
}

void ChangeLog::logRead(const Result& r, TableVersions& versions) {
    QByteArray now;
    bool pruned = false;
    int entries = 0;
    for (int row = 0; row < r.rows(); ++row) {
        if (!r.isNull(row, 0)) now = r.value(row, 0);
        else if (!r.isNull(row, 3)) continue;
        else if (r.isNull(row, 1)) pruned = true;
        else ++entries;
    }
    // Past what a row log holds well, a whole read is cheaper anyway.
    if (pruned || now.isEmpty() || entries > kMostChangesFollowed) {
        versions.unknownChange();
    } else {
        std::set<std::pair<QString, qint64>> named;
        std::map<QString, int> keysNamed;
        for (int row = 0; row < r.rows(); ++row)
            if (r.isNull(row, 0) && r.isNull(row, 3)) {
                const QString table = r.text(row, 1);
                const qint64 key = std::atoll(r.value(row, 2));
                versions.rowWritten(table, key);
                if (named.insert({table, key}).second) ++keysNamed[table];
            }
        // The rows as they are now: a catch-up takes them as this handle's
        // own writes are taken, without reading them again. Their figures
        // before are not known.
        for (const schema::Table& t : schema::kTables) {
            const QString table = QString::fromUtf8(t.name);
            if (!rowsCome(t) || keysNamed[table] > kMostRowsWithLog) continue;
            QStringList names;
            for (const schema::Column& c : t.columns) names << QString::fromUtf8(c.name);
            for (int row = 0; row < r.rows(); ++row) {
                if (r.isNull(row, 0) && !r.isNull(row, 3) && r.text(row, 1) == table) {
                    const qint64 key = std::atoll(r.value(row, 2));
                    if (!named.count({table, key})) continue;
                    const std::vector<std::optional<QByteArray>> cells =
                        arrayElements(r.value(row, 3), r.length(row, 3));
                    // Should the server ever write them otherwise, the row is read as before.
                    if (cells.size() != t.columns.size()) continue;
                    std::vector<CellValue> values;
                    for (size_t c = 0; c < t.columns.size(); ++c) values.push_back(cellOf(cells[c], t.columns[c].kind));
                    versions.rowIs(table, key, names, std::move(values), {});
                }
            }
        }
    }
    if (!now.isEmpty()) seen_ = now;
}

}  // namespace pg
