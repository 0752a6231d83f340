// data.mdb as a link to a server store: told from a store file by its first
// bytes, read, and written without a password.
#include "core/Errors.h"
#include "db/sqlite/StoreFile.h"
#include "db/pg/StoreLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::string s(const QString& text) { return text.toStdString(); }

class StoreLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QString written(const char* name, const QByteArray& bytes) const {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QByteArray contents(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir dir;
};

TEST_F(StoreLink, AnythingButALinkIsNone) {
    createEmptyStore(file("store.mdb"));
    const QString paths[] = {
        file("store.mdb"),
        file("missing.mdb"),
        written("empty.mdb", {}),
        written("text.mdb", "商品编号,商品名称\n"),
        written("word-later.mdb", "链接 JXC-SERVER\npostgresql://shop/books\n"),
        dir.path(),
    };
    for (const QString& path : paths) EXPECT_EQ(readStoreLink(path), std::nullopt) << s(path);
}

TEST_F(StoreLink, ALinkGivesItsUri) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"plain", "JXC-SERVER\npostgresql://clerk@shop:5432/books?sslmode=require\n"},
        {"no last line break", "JXC-SERVER\npostgresql://clerk@shop:5432/books?sslmode=require"},
        {"Windows line breaks", "JXC-SERVER\r\npostgresql://clerk@shop:5432/books?sslmode=require\r\n"},
        {"blanks around and an empty line after",
         "JXC-SERVER\n  postgresql://clerk@shop:5432/books?sslmode=require \n\n"},
        // As editors save it: a byte order mark, blanks, lower case, old Mac line ends.
        {"a byte order mark", "\xEF\xBB\xBFJXC-SERVER\npostgresql://clerk@shop:5432/books?sslmode=require\n"},
        {"a byte order mark and Windows line breaks",
         "\xEF\xBB\xBFJXC-SERVER\r\npostgresql://clerk@shop:5432/books?sslmode=require\r\n"},
        {"blanks around the first line", "  JXC-SERVER \t\npostgresql://clerk@shop:5432/books?sslmode=require\n"},
        {"empty lines before", "\n\nJXC-SERVER\npostgresql://clerk@shop:5432/books?sslmode=require\n"},
        {"lower case", "jxc-server\npostgresql://clerk@shop:5432/books?sslmode=require\n"},
        {"mixed case", "Jxc-Server\npostgresql://clerk@shop:5432/books?sslmode=require"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readStoreLink(written("link", c.bytes)),
                  std::optional<QString>("postgresql://clerk@shop:5432/books?sslmode=require"));
    }
}

TEST_F(StoreLink, ABadLinkIsRefusedClearly) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"no second line", "JXC-SERVER\n", "格式不对，缺少第二行：服务器的连接地址"},
        {"the word alone, no line break", "JXC-SERVER", "格式不对，缺少第二行"},
        {"a longer word", "JXC-SERVERS\npostgresql://shop/books\n", "格式不对，它的第一行应是 JXC-SERVER"},
        {"more on the first line", "jxc-server postgresql://shop/books\n", "格式不对，它的第一行应是 JXC-SERVER"},
        {"an empty second line", "JXC-SERVER\n\npostgresql://shop/books\n", "缺少第二行"},
        {"a file name", "JXC-SERVER\ndata.mdb\n", "格式不对，它的第二行“data.mdb”不是 PostgreSQL 的连接地址"},
        {"settings", "JXC-SERVER\nhost=shop dbname=books\n", "不是 PostgreSQL 的连接地址"},
        {"a password", "JXC-SERVER\npostgresql://clerk:secret@shop/books\n", "里写有密码，本程序不会用它"},
        {"a password in the query", "JXC-SERVER\npostgresql://shop/books?password=secret\n", "里写有密码"},
        {"a password's key in capitals", "JXC-SERVER\npostgresql://shop/books?PassWord=secret\n", "里写有密码"},
        {"a password holding a slash", "JXC-SERVER\npostgresql://clerk:se/cret@shop/books\n", "里写有密码"},
        {"a third line", "JXC-SERVER\npostgresql://shop/books\npostgresql://other/books\n", "格式不对，它只应有两行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written("link", c.bytes);
        try {
            readStoreLink(path);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith("链接文件“" + path + "”")) << s(e.message());
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << s(e.message());
            EXPECT_FALSE(e.message().contains("secret")) << s(e.message());
            EXPECT_FALSE(e.message().contains("cret")) << s(e.message());
        }
    }
}

TEST_F(StoreLink, WrittenLinkIsPrivateAndReadsBack) {
    const mode_t umask = ::umask(0);  // the mode must not depend on the caller's umask
    writeStoreLink(file("data.mdb"), QStringLiteral("postgresql://clerk@shop/books"));
    ::umask(umask);
    EXPECT_EQ(contents(file("data.mdb")), "JXC-SERVER\npostgresql://clerk@shop/books\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file("data.mdb")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(readStoreLink(file("data.mdb")), std::optional<QString>("postgresql://clerk@shop/books"));
}

TEST_F(StoreLink, WritingRefusesAPasswordANonUriAndAnExistingFile) {
    const QString existing = written("existing.mdb", "上个月的账\n");
    const struct {
        const char* name;
        QString path;
        const char* uri;
        const char* says;
    } cases[] = {
        {"a password", file("a.mdb"), "postgresql://clerk:secret@shop/books", "~/.pgpass"},
        {"a password in the query", file("b.mdb"), "postgresql://shop/books?password=secret", "PGPASSWORD"},
        {"a file name", file("c.mdb"), "data.mdb", "“data.mdb”不是 PostgreSQL 的连接地址"},
        {"settings", file("d.mdb"), "host=shop dbname=books", "不是 PostgreSQL 的连接地址"},
        {"a line break", file("e.mdb"), "postgresql://shop/books\nJXC-SERVER", "不是 PostgreSQL 的连接地址"},
        {"a password's key in capitals", file("f.mdb"), "postgresql://shop/books?PASSWORD=secret", "~/.pgpass"},
        {"a key libpq does not know", file("g.mdb"), "postgresql://shop/books?sslmod=require",
         "不是有效的 PostgreSQL 连接地址（libpq："},
        {"a bad percent sign", file("h.mdb"), "postgresql://shop/bo%zzoks", "不是有效的 PostgreSQL 连接地址"},
        {"a password libpq cannot decode", file("i.mdb"), "postgresql://clerk:sec%zzret@shop/books", "~/.pgpass"},
        {"an existing file", existing, "postgresql://shop/books", "已存在，不会覆盖它"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeStoreLink(c.path, QString::fromUtf8(c.uri));
            ADD_FAILURE() << "accepted";
        } catch (const EJxcError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << s(e.message());
            EXPECT_FALSE(e.message().contains("secret")) << s(e.message());
        }
    }
    EXPECT_EQ(contents(existing), "上个月的账\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"existing.mdb"});
}

}  // namespace

namespace {

// A third line may say how long the till waits for the server.
TEST_F(StoreLink, AThirdLineSetsTheWaitForTheServer) {
    const struct {
        const char* name;
        QByteArray bytes;
        int seconds;  // 0: refused
    } cases[] = {
        {"none", "JXC-SERVER\npostgresql://shop/books\n", 30},
        {"given", "JXC-SERVER\npostgresql://shop/books\nwait=90\n", 90},
        {"with blanks", "JXC-SERVER\npostgresql://shop/books\n wait = 5 \n\n", 5},
        {"zero", "JXC-SERVER\npostgresql://shop/books\nwait=0\n", 0},
        {"no number", "JXC-SERVER\npostgresql://shop/books\nwait=long\n", 0},
        {"another setting", "JXC-SERVER\npostgresql://shop/books\nlimit=30\n", 0},
        {"a fourth line", "JXC-SERVER\npostgresql://shop/books\nwait=30\nwait=40\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written("link", c.bytes);
        if (c.seconds > 0) {
            const std::optional<StoreLinkTarget> target = readStoreLinkTarget(path);
            ASSERT_TRUE(target.has_value());
            EXPECT_EQ(target->uri, QStringLiteral("postgresql://shop/books"));
            EXPECT_EQ(target->waitSeconds, c.seconds);
        } else {
            try {
                readStoreLinkTarget(path);
                ADD_FAILURE() << "not refused";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.message().contains("wait=秒数")) << s(e.message());
            }
        }
        QFile::remove(path);
    }
}

}  // namespace
