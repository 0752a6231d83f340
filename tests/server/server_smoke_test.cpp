// The PostgreSQL server the tests run against, reached with libpq through the
// connection settings in the environment (PGHOST, PGPORT, PGUSER; ctest gets
// them from the throwaway cluster that scripts/pg-cluster starts). Each test
// gets a database of its own, cloned from jxc_template.
#include <cstdlib>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ConnClose {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnClose>;
struct ResultClear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;
using Rows = std::vector<std::vector<std::string>>;

// Connects to `database` as `user` (empty: PGUSER's); the status says whether it worked.
Conn connect(const std::string& database, const std::string& user = {}) {
    std::vector<const char*> keys{"dbname", "client_encoding"};
    std::vector<const char*> values{database.c_str(), "UTF8"};
    if (!user.empty()) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Conn c(PQconnectdbParams(keys.data(), values.data(), 0));
    if (PQstatus(c.get()) != CONNECTION_OK)
        ADD_FAILURE() << "cannot connect to " << database << ": " << PQerrorMessage(c.get());
    return c;
}

std::string sqlState(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state ? state : "";
}

// Runs `sql`, which must succeed.
void run(PGconn* c, const std::string& sql) {
    Result r(PQexec(c, sql.c_str()));
    const ExecStatusType status = PQresultStatus(r.get());
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
}

// Every row of a query, each cell in the server's text format.
Rows rows(PGconn* c, const std::string& sql) {
    Result r(PQexec(c, sql.c_str()));
    Rows out;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
        return out;
    }
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        out.emplace_back();
        for (int col = 0; col < PQnfields(r.get()); ++col)
            out.back().push_back(PQgetisnull(r.get(), row, col) ? "<null>" : PQgetvalue(r.get(), row, col));
    }
    return out;
}

// A name no other test process uses at the same time (databases and roles
// belong to the whole cluster, and ctest runs tests side by side).
std::string uniqueName(const std::string& stem) {
    static int count = 0;
    return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
}

class Cluster : public ::testing::Test {
protected:
    void SetUp() override {
        // Without it libpq would find the machine's own server, if any.
        ASSERT_NE(std::getenv("PGHOST"), nullptr) << "PGHOST must name the test cluster's socket folder";
        admin_ = connect("postgres");
        ASSERT_EQ(PQstatus(admin_.get()), CONNECTION_OK);
        name_ = uniqueName("jxc_test");
        Result r(PQexec(admin_.get(), ("CREATE DATABASE " + name_ + " TEMPLATE jxc_template").c_str()));
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(admin_.get());
        created_ = true;
        db_ = connect(name_);
        ASSERT_EQ(PQstatus(db_.get()), CONNECTION_OK);
    }

    void TearDown() override {
        db_.reset();
        if (created_) run(admin_.get(), "DROP DATABASE " + name_ + " WITH (FORCE)");
        for (const std::string& role : roles_) run(admin_.get(), "DROP ROLE " + role);
    }

    // A login role of this test's; dropped with the database.
    std::string makeRole() {
        const std::string role = uniqueName("jxc_role");
        run(admin_.get(), "CREATE ROLE " + role + " LOGIN");
        roles_.push_back(role);
        return role;
    }

    Conn admin_;
    Conn db_;
    std::string name_;
    bool created_ = false;
    std::vector<std::string> roles_;
};

TEST_F(Cluster, FreshDatabaseIsEmptyAndKeepsChineseTextAndNumbers) {
    EXPECT_EQ(rows(db_.get(),
                   "SELECT count(*) FROM information_schema.tables "
                   "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"),
              Rows{{"0"}});
    run(db_.get(), "CREATE TABLE goods (id integer PRIMARY KEY, name text NOT NULL, price numeric(12, 2) NOT NULL)");

    // The length in characters shows the server stores UTF-8 as text, not as bytes.
    struct Case {
        const char* name;
        const char* chars;
        const char* price;
        const char* priceBack;
    };
    const std::vector<Case> cases{
        {"可口可乐 330毫升", "10", "3.5", "3.50"},
        {"进销存（全角括号）·测试", "12", "-1234567.89", "-1234567.89"},
        {"", "0", "0", "0.00"},
    };
    Rows expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        const char* params[] = {id.c_str(), cases[i].name, cases[i].price};
        Result r(
            PQexecParams(db_.get(), "INSERT INTO goods VALUES ($1, $2, $3)", 3, nullptr, params, nullptr, nullptr, 0));
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << cases[i].name << ": " << PQerrorMessage(db_.get());
        expected.push_back({cases[i].name, cases[i].chars, cases[i].priceBack});
    }
    EXPECT_EQ(rows(db_.get(), "SELECT name, length(name), price FROM goods ORDER BY id"), expected);
}

TEST_F(Cluster, TwoConnectionsSeeEachOthersCommittedRows) {
    run(db_.get(), "CREATE TABLE sales (note text)");
    Conn other = connect(name_);
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK);

    run(db_.get(), "BEGIN");
    run(db_.get(), "INSERT INTO sales VALUES ('第一笔')");
    EXPECT_EQ(rows(other.get(), "SELECT count(*) FROM sales"), Rows{{"0"}}) << "an open transaction's row shows";
    run(db_.get(), "COMMIT");
    EXPECT_EQ(rows(other.get(), "SELECT note FROM sales"), Rows{{"第一笔"}});

    run(other.get(), "INSERT INTO sales VALUES ('第二笔')");
    EXPECT_EQ(rows(db_.get(), "SELECT note FROM sales ORDER BY note"), (Rows{{"第一笔"}, {"第二笔"}}));
}

TEST_F(Cluster, RoleThatMayOnlyReadIsRefusedEveryWrite) {
    run(db_.get(), "CREATE TABLE goods (name text)");
    run(db_.get(), "INSERT INTO goods VALUES ('苹果')");
    const std::string reader = makeRole();
    run(db_.get(), "GRANT SELECT ON goods TO " + reader);
    Conn conn = connect(name_, reader);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK);
    EXPECT_EQ(rows(conn.get(), "SELECT name FROM goods"), Rows{{"苹果"}});

    for (const char* write :
         {"INSERT INTO goods VALUES ('香蕉')", "UPDATE goods SET name = '香蕉'", "DELETE FROM goods"}) {
        Result r(PQexec(conn.get(), write));
        EXPECT_EQ(PQresultStatus(r.get()), PGRES_FATAL_ERROR) << write;
        EXPECT_EQ(sqlState(r.get()), "42501") << write << ": " << PQerrorMessage(conn.get());
    }
    EXPECT_EQ(rows(db_.get(), "SELECT name FROM goods"), Rows{{"苹果"}});
}

}  // namespace
