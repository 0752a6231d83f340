/*
 * Prepares one server database for each sample size. The sample SQLite file is loaded into a
 * <name>_sample database only when its row counts for jxc, xsmx and kcbj differ from the server's.
 * Each run then gets a fresh database copied from that one as a template, and the link file is
 * pointed at it. withDatabase rewrites a postgresql URI's database part and drops any dbname
 * setting, so the path decides.
 */
#include "bench/jxc-bench/ServerStore.h"

#include "db/pg/StoreLink.h"
#include "db/pg/PgConnection.h"
#include "db/stores/ServerBooks.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// These are the tables whose row counts decide whether the loaded sample still matches the file.
const char* const kTables[] = {"jxc", "xsmx", "kcbj"};

using RowCounts = std::vector<qint64>;

RowCounts fileCounts(const QString& file) {
    sqlite3* db = nullptr;
    RowCounts counts;
    // Opened read-only. A table that cannot be counted leaves the list short, and the size check
    // below turns that into an exception.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* table : kTables) {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QByteArray("select count(*) from ") + table;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                counts.push_back(sqlite3_column_int64(st, 0));
            // sqlite3_finalize and sqlite3_close_v2 accept null, so both run even when prepare or
            // open failed.
            sqlite3_finalize(st);
        }
    }
    sqlite3_close_v2(db);
    if (counts.size() != std::size(kTables)) throw std::runtime_error("cannot count the rows of " + file.toStdString());
    return counts;
}

// Empty when the database is missing or holds no store.
RowCounts serverCounts(const QString& uri) {
    // Any failure, such as a missing database or a missing table, counts as no store. The empty
    // list never equals the file's three counts, so the sample is loaded again.
    try {
        pg::Connection c(uri);
        RowCounts counts;
        for (const char* table : kTables)
            counts.push_back(QByteArray(c.exec(QByteArray("select count(*) from ") + table).value(0, 0)).toLongLong());
        return counts;
    } catch (const std::exception&) {
        return {};
    }
}

// Double-quoted, so the name is used as written, keeping its case.
QByteArray identifier(const QString& name) { return '"' + name.toUtf8() + '"'; }

void remake(pg::Connection& admin, const QString& name, const QString& templateName = {}) {
    // WITH (FORCE) ends the other sessions on the database, so a connection left open does not
    // block the drop.
    admin.execScript("DROP DATABASE IF EXISTS " + identifier(name) + " WITH (FORCE)");
    admin.execScript("CREATE DATABASE " + identifier(name) +
                     (templateName.isEmpty() ? QByteArray() : " TEMPLATE " + identifier(templateName)));
}

}  // namespace

QString withDatabase(const QString& uri, const QString& database) {
    // postgresql://[user@][host][:port][,host…][/database][?key=value&…]
    const qsizetype authority = uri.indexOf(QStringLiteral("://")) + 3;
    qsizetype query = uri.indexOf('?', authority);
    if (query < 0) query = uri.size();
    qsizetype path = uri.indexOf('/', authority);
    // A slash found only after the '?' belongs to the query, so the database goes right before the
    // query.
    if (path < 0 || path > query) path = query;
    QString out = uri.left(path) + '/' + QString::fromLatin1(QUrl::toPercentEncoding(database));
    // A dbname setting in the query would win over the path.
    QStringList kept;
    for (const QString& setting : uri.mid(query + 1).split('&', Qt::SkipEmptyParts))
        if (QByteArray::fromPercentEncoding(setting.section('=', 0, 0).toUtf8()) != "dbname") kept << setting;
    if (!kept.isEmpty()) out += '?' + kept.join('&');
    return out;
}

QString linkServerStore(const QString& serverUri, const QString& sample, const StoreSize& size,
                        const QString& linkFile) {
    const QString name = QStringLiteral("jxc_bench_") + size.name.toLower();
    const QString loaded = name + QStringLiteral("_sample");
    pg::Connection admin(serverUri);
    // Not the notice that a database to drop is not there yet.
    admin.execScript("SET client_min_messages = warning");
    // When the counts match, the earlier load is reused and only the copy below is made again.
    if (serverCounts(withDatabase(serverUri, loaded)) != fileCounts(sample)) {
        std::fprintf(stderr, "jxc-bench: loading %s into the database %s ...\n", qPrintable(sample),
                     qPrintable(loaded));
        remake(admin, loaded);
        pg::Connection c(withDatabase(serverUri, loaded));
        stores::loadFileIntoServer(sample, c);
        // What the server's own vacuum does soon after a load: here, before
        // the clock rather than beside it.
        c.execScript("VACUUM ANALYZE");
    }
    // Each run starts from a new copy of the loaded sample, so sales made in an earlier run are
    // gone.
    remake(admin, name, loaded);
    const QString uri = withDatabase(serverUri, name);
    writeStoreLink(linkFile, uri);
    return uri;
}

}  // namespace bench
