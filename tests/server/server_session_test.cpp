// A till's session with the server as the windows never see it: what the
// server says besides its answers goes to the log, and the tables' versions
// take in other tills' commits only when asked to catch up.
#include "ServerDatabase.h"

#include "db/pg/PgStore.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <vector>

namespace servertest {
namespace {

// Collects what is logged under "jxc.server" for its scope.
class ServerLog {
public:
    struct Entry {
        QtMsgType type;
        QString text;
    };
    ServerLog() {
        entries_ = &entries;
        previous_ = qInstallMessageHandler(&ServerLog::handle);
    }
    ~ServerLog() {
        qInstallMessageHandler(previous_);
        entries_ = nullptr;
    }
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // The entries whose text contains `part`.
    std::vector<Entry> saying(const QString& part) const {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.text.contains(part)) out.push_back(e);
        return out;
    }
    std::vector<Entry> entries;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (entries_ && context.category && qstrcmp(context.category, "jxc.server") == 0)
            entries_->push_back({type, text});
    }
    static inline std::vector<Entry>* entries_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

class ServerSession : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        if (HasFatalFailure()) return;
        makeStore();
    }
    static void run(Store& till, const QString& sql) {
        const std::unique_ptr<Cursor> c = till.prepare(sql);
        while (c->step()) {}
    }
};

TEST_F(ServerSession, WhatTheServerSaysBesidesItsAnswersIsLogged) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    const struct {
        const char* level;
        QtMsgType type;
    } cases[] = {{"NOTICE", QtInfoMsg}, {"WARNING", QtWarningMsg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ServerLog log;
        const QString said = QStringLiteral("库存盘点 ") + QLatin1String(c.level);
        run(*till, QStringLiteral("DO $$BEGIN RAISE %1 '%2'; END$$").arg(QLatin1String(c.level), said));
        // The severity leads, in the words of the server's language.
        const auto found = log.saying(said);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].type, c.type);
        EXPECT_FALSE(found[0].text.startsWith(said)) << s(found[0].text);
    }

    // A session the server ends says why before it goes; the next command
    // hears it, connects again and goes through.
    ServerLog log;
    // Returns once the session is gone, as a restart of the server ends it.
    db->exec("SELECT pg_terminate_backend($1, 10000)", {QByteArray::number(till->connection().backendPid())});
    run(*till, QStringLiteral("SELECT 1"));
    // Its words are the server's language's; it is the one thing logged.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, QtWarningMsg);
    EXPECT_TRUE(till->connection().ok());
}

TEST_F(ServerSession, VersionsMoveWithAnotherTillsCommitOnlyAtACatchUp) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    const quint64 before = till->catchUp().table(QStringLiteral("xsmx"));
    const qint64 key =
        db->exec("INSERT INTO xsmx (\"商品编号\") VALUES ('P0001') RETURNING rowid").text(0, 0).toLongLong();

    // Asking for the versions goes nowhere near the server.
    EXPECT_EQ(till->versions().table(QStringLiteral("xsmx")), before);
    EXPECT_EQ(till->versions().table(QStringLiteral("xsmx")), before);

    std::vector<qint64> written;
    EXPECT_TRUE(till->catchUp().rowsWrittenSince(QStringLiteral("xsmx"), before, written));
    EXPECT_EQ(written, std::vector<qint64>{key});
    EXPECT_NE(till->versions().table(QStringLiteral("xsmx")), before);
}

TEST_F(ServerSession, AStatementWithMoreParametersThanLibpqDescribesIsRefusedAndTheConnectionStays) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    const auto listOf = [](int n) {
        QStringList marks;
        for (int i = 1; i <= n; ++i) marks << "?" + QString::number(i);
        return "SELECT count(*) FROM jxc WHERE 商品编号 IN (" + marks.join(',') + ")";
    };
    try {
        till->prepare(listOf(7600))->step();
        FAIL() << "no refusal";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("语句有 7600 个参数，太多了"))) << e.message().toStdString();
    }
    // The largest allowed is described and runs, on the same connection.
    const std::unique_ptr<Cursor> most = till->prepare(listOf(7000));
    for (int i = 1; i <= 7000; ++i) most->bindText(i, QByteArray("P") + QByteArray::number(i));
    ASSERT_TRUE(most->step());
    EXPECT_EQ(most->cell(0).integer, 0);
}

}  // namespace
}  // namespace servertest
