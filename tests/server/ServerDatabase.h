#pragma once
// A database of its own for each test, cloned from the test cluster's
// jxc_template (scripts/pg-cluster; with-pg-env sets PGHOST, PGPORT and
// PGUSER), and the books of a server store or a store file cell by cell.
#include "core/Errors.h"
#include "db/schema/Schema.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgTransaction.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <charconv>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace servertest {

inline std::string s(const QString& text) { return text.toStdString(); }

// A name no other test process uses at the same time.
inline QString uniqueName(const char* stem) {
    static int count = 0;
    return QString::fromLatin1(stem) + '_' + QString::number(::getpid()) + '_' + QString::number(++count);
}

// The shortest text of a double that reads back as it: equal texts, equal doubles.
inline std::string exact(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The text of the error that `step` throws; empty when it throws none.
template <class Step>
QString refusal(Step step) {
    try {
        step();
    } catch (const EJxcError& e) {
        return e.message();
    }
    return {};
}

// One table's rows in row key order, each cell as "K:key", "N:number",
// "T:text" or "NULL", the same for a server and a file.
using Rows = std::vector<std::vector<std::string>>;
using Books = std::vector<Rows>;  // jxc, xsmx, kcbj

inline QByteArray selectAll(const schema::Table& t) {
    QByteArray sql = "SELECT rowid";
    for (const schema::Column& c : t.columns) sql += ", \"" + QByteArray(c.name) + "\"";
    return sql + " FROM " + t.name + " ORDER BY rowid";
}

inline Books serverBooks(pg::Connection& c) {
    Books books;
    for (const schema::Table& t : schema::kTables) {
        const pg::Result r = c.exec(selectAll(t));
        Rows rows;
        for (int row = 0; row < r.rows(); ++row) {
            std::vector<std::string> cells{"K:" + std::string(r.value(row, 0))};
            for (int col = 1; col < r.columns(); ++col) {
                if (r.isNull(row, col)) {
                    cells.push_back("NULL");
                } else if (t.columns[size_t(col - 1)].kind == FieldKind::Number) {
                    double v = 0;
                    std::from_chars(r.value(row, col), r.value(row, col) + r.length(row, col), v);
                    cells.push_back("N:" + exact(v));
                } else {
                    cells.push_back("T:" + std::string(r.value(row, col), size_t(r.length(row, col))));
                }
            }
            rows.push_back(std::move(cells));
        }
        books.push_back(std::move(rows));
    }
    return books;
}

// Raw access to a store file, as another program would have it.
class File {
public:
    explicit File(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << s(path);
    }
    ~File() { sqlite3_close_v2(db_); }

    void exec(const QByteArray& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << " in " << sql.constData();
        sqlite3_free(err);
    }

    Books books() {
        Books books;
        for (const schema::Table& t : schema::kTables) {
            Rows rows;
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = selectAll(t);
            if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(db_);
                return books;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<std::string> cells{"K:" + std::to_string(sqlite3_column_int64(st, 0))};
                for (int col = 1; col < sqlite3_column_count(st); ++col) {
                    switch (sqlite3_column_type(st, col)) {
                        case SQLITE_NULL:
                            cells.push_back("NULL");
                            break;
                        case SQLITE_INTEGER:
                        case SQLITE_FLOAT:
                            cells.push_back("N:" + exact(sqlite3_column_double(st, col)));
                            break;
                        default:
                            cells.push_back("T:" +
                                            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                                        size_t(sqlite3_column_bytes(st, col))));
                    }
                }
                rows.push_back(std::move(cells));
            }
            sqlite3_finalize(st);
            books.push_back(std::move(rows));
        }
        return books;
    }

private:
    sqlite3* db_ = nullptr;
};

// A test's own database, and a folder for its files.
class ServerDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // Without it libpq would find the machine's own server, if any.
        ASSERT_NE(std::getenv("PGHOST"), nullptr) << "PGHOST must name the test cluster's socket folder";
        ASSERT_TRUE(dir.isValid());
        admin = std::make_unique<pg::Connection>(QStringLiteral("postgresql:///postgres"));
        name = uniqueName("jxc_test");
        admin->execScript("CREATE DATABASE " + name.toUtf8() + " TEMPLATE jxc_template");
        created_ = true;
        db = connect();
    }

    void TearDown() override {
        db.reset();
        if (created_) admin->execScript("DROP DATABASE " + name.toUtf8() + " WITH (FORCE)");
        for (const QString& other : others_) admin->execScript("DROP DATABASE " + other.toUtf8() + " WITH (FORCE)");
        for (const QString& role : roles_) admin->execScript("DROP ROLE " + role.toUtf8());
    }

    QString uri() const { return "postgresql:///" + name; }

    // The store in the test's database, as jxcdb init makes it.
    void makeStore() {
        pg::Transaction t(*db);
        pg::createServerStore(*db);
        t.commit();
    }
    std::unique_ptr<pg::Connection> connect() const { return std::make_unique<pg::Connection>(uri()); }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The URI of another empty database of this test's, dropped after it.
    QString otherDatabase() {
        const QString other = uniqueName("jxc_test");
        admin->execScript("CREATE DATABASE " + other.toUtf8() + " TEMPLATE jxc_template");
        others_ << other;
        return "postgresql:///" + other;
    }

    // A login role of this test's, dropped after it.
    QString makeRole() {
        const QString role = uniqueName("jxc_role");
        admin->execScript("CREATE ROLE " + role.toUtf8() + " LOGIN");
        roles_ << role;
        return role;
    }

    // Whether the database has `what` (a table, or a function with its arguments).
    bool has(const char* what) {
        const QByteArray sql = QByteArray(what).contains('(') ? "SELECT to_regprocedure($1) IS NOT NULL"
                                                              : "SELECT to_regclass($1) IS NOT NULL";
        return db->exec(sql, {QByteArray(what)}).text(0, 0) == QLatin1String("t");
    }

    QTemporaryDir dir;
    std::unique_ptr<pg::Connection> admin;
    std::unique_ptr<pg::Connection> db;
    QString name;

private:
    bool created_ = false;
    QStringList roles_, others_;
};

}  // namespace servertest
