#pragma once
// The test cluster as the tests see it. In the server run (JXC_TEST_SERVER
// set, JXC_PG_ENV naming the cluster's settings) every test store is a fresh
// database cloned from one that holds an empty store, and
// data.mdb is a link to it; the same tests then show that the program
// behaves on a server as on a file.
#include "db/pg/PgConnection.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgTransaction.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace testserver {

inline bool active() { return std::getenv("JXC_TEST_SERVER") != nullptr; }

}  // namespace testserver

// Declared by a test about the store file as such (copying or restoring the
// file, its automatic backup) or about what only a file can hold (a text in a
// number column): on a server it has a counterpart of its own or nothing to
// show, and is skipped there, saying why.
#define JXC_FILE_STORE_ONLY(why)                                                   \
    do {                                                                           \
        if (testserver::active()) GTEST_SKIP() << "only on a store file: " << why; \
    } while (0)

namespace testserver {

// The cluster's PGHOST, PGPORT and PGUSER, for this process and the
// programs it starts.
inline void loadSettings() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const char* file = std::getenv("JXC_PG_ENV");
    ASSERT_NE(file, nullptr) << "the server run needs JXC_PG_ENV";
    QFile f(QString::fromLocal8Bit(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) setenv(line.left(eq).constData(), line.mid(eq + 1).trimmed().constData(), 1);
    }
    for (const char* name : {"PGHOSTADDR", "PGSERVICE", "PGDATABASE", "PGOPTIONS"}) unsetenv(name);
}

inline PGconn* connect(const QString& database) {
    loadSettings();
    const QByteArray db = database.toUtf8();
    const char* keys[] = {"dbname", "client_encoding", nullptr};
    const char* values[] = {db.constData(), "UTF8", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    return c;
}

// Runs `sql` on `database`; returns the first cell of the first row, or
// "<null>", "<none>", or "<error>" with the failure added to the test.
inline QString run(const QString& database, const QString& sql, bool expectSuccess = true) {
    PGconn* c = connect(database);
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    QString out;
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_TUPLES_OK) {
        out = PQntuples(r) == 0      ? QStringLiteral("<none>")
              : PQgetisnull(r, 0, 0) ? QStringLiteral("<null>")
                                     : QString::fromUtf8(PQgetvalue(r, 0, 0));
    } else if (s != PGRES_COMMAND_OK) {
        out = QStringLiteral("<error>");
        if (expectSuccess) ADD_FAILURE() << PQerrorMessage(c) << " in " << sql.toStdString();
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

// The database every test store is cloned from: the cluster's empty
// jxc_template with an empty store made in it, once for the whole cluster
// (the engine and window runs may start at the same moment).
inline QString storeTemplate() {
    static const QString name = [] {
        // Named by what it is made of: a cluster kept between builds never
        // hands out a store of an older layout.
        const QString t =
            "jxc_store_template_" +
            QString::fromLatin1(
                QCryptographicHash::hash(pg::createStatements().toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        PGconn* c = connect(QStringLiteral("postgres"));
        PQclear(PQexec(c, "SELECT pg_advisory_lock(20261213)"));
        if (run(QStringLiteral("postgres"), "SELECT 1 FROM pg_database WHERE datname='" + t + "'") == "<none>") {
            run(QStringLiteral("postgres"), "CREATE DATABASE " + t + "_new TEMPLATE jxc_template");
            try {
                pg::Connection store("postgresql:///" + t + "_new");
                pg::Transaction tx(store);
                pg::createServerStore(store);
                tx.commit();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "no store in the template: " << e.what();
            }
            run(QStringLiteral("postgres"), "ALTER DATABASE " + t + "_new RENAME TO " + t);
        }
        PQclear(PQexec(c, "SELECT pg_advisory_unlock(20261213)"));
        PQfinish(c);
        return t;
    }();
    return name;
}

// A new database with an empty store; its name.
inline QString newDatabase() {
    static std::atomic<int> made{0};
    const QString name = "jxc_test_" + QString::number(getpid()) + '_' + QString::number(++made);
    run(QStringLiteral("postgres"), "CREATE DATABASE " + name + " TEMPLATE " + storeTemplate());
    return name;
}

inline void dropDatabase(const QString& name) {
    run(QStringLiteral("postgres"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

// The link file the program opens for `database` on the cluster.
inline void writeLink(const QString& file, const QString& database) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("JXC-SERVER\npostgresql:///" + database.toUtf8() + "\n");
}

}  // namespace testserver
