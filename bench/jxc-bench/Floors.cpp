/*
 * Times the floor of each operation: the least work a read, an export or a backup copy must do on
 * the store, with none of the program in between. Reads and the export go straight to SQLite over
 * a new read-only connection. When the store file links to a server, they hand over to the server
 * versions instead. The copy streams the file and syncs it, and each function returns the
 * milliseconds measured by timeMs.
 */
#include "bench/jxc-bench/Floors.h"

#include "bench/jxc-bench/FloorSheet.h"
#include "bench/jxc-bench/Measure.h"
#include "bench/jxc-bench/ServerFloors.h"
#include "db/pg/StoreLink.h"
#include "core/VectorState.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace bench {

namespace {

// Owns one read-only SQLite connection, closed on destruction; prepare throws with SQLite's
// message on bad SQL, and the callers finalize the statements.
class ReadOnlyStore {
public:
    explicit ReadOnlyStore(const QString& path) {
        // Without the per-call mutex, as the program opens its store.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~ReadOnlyStore() { sqlite3_close_v2(db_); }
    sqlite3_stmt* prepare(const QString& sql) const {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return st;
    }

private:
    sqlite3* db_ = nullptr;
};

// Reads every column of the current row; returns something of each value so
// the reads cannot be left out.
double readRow(sqlite3_stmt* st, int columns) {
    double check = 0;
    for (int c = 0; c < columns; ++c) {
        // Numbers add their value, text and blobs add their first byte, and NULL adds nothing: a
        // row (NULL, 3, 'ab') gives 3 + 97 = 100.
        switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                check += sqlite3_column_double(st, c);
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(st, c);
                // sqlite3_column_bytes is read after sqlite3_column_text, so it counts the text
                // form; an empty value adds nothing and its first byte is never touched.
                if (sqlite3_column_bytes(st, c) > 0) check += text[0];
            }
        }
    }
    return check;
}

// Declared volatile so storing the total cannot be optimized away, and with it the reads that
// produced it.
volatile double sink = 0;

}  // namespace

double floorReadMs(const QString& store, const QStringList& statements) {
    if (const std::optional<QString> server = readStoreLink(store)) return serverFloorReadMs(*server, statements);
    const ReadOnlyStore db(store);
    // Preparing and finalizing fall inside the timed part; only opening the connection happens
    // outside it.
    return timeMs([&] {
        double check = 0;
        for (const QString& sql : statements) {
            sqlite3_stmt* st = db.prepare(sql);
            const int columns = sqlite3_column_count(st);
            // In the same clean vector state as the program steps in.
            while ((vectorstate::clear(), sqlite3_step(st)) == SQLITE_ROW) check += readRow(st, columns);
            sqlite3_finalize(st);
        }
        sink = check;
    });
}

double floorExportMs(const QString& store, const QString& xlsxPath) {
    if (const std::optional<QString> server = readStoreLink(store)) return serverFloorExportMs(*server, xlsxPath);
    const ReadOnlyStore db(store);
    const QByteArray file = QFile::encodeName(xlsxPath);
    // The sheet is closed at the end of the lambda, so writing the workbook to disk counts in the
    // time.
    const double ms = timeMs([&] {
        FloorSheet sheet(file);
        sqlite3_stmt* st = db.prepare(QStringLiteral("select * from xsmx"));
        const int columns = sqlite3_column_count(st);
        // The header row comes from the column names; data starts at row 1, and NULL values leave
        // their cells blank.
        for (int c = 0; c < columns; ++c) sheet.write(0, c, sqlite3_column_name(st, c));
        lxw_row_t row = 1;
        while ((vectorstate::clear(), sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                if (text) sheet.write(row, c, text);
            }
            ++row;
        }
        sqlite3_finalize(st);
    });
    // The file serves only to be timed and is removed afterwards.
    QFile::remove(xlsxPath);
    return ms;
}

}  // namespace bench

namespace bench {

double floorCopyMs(const QString& store, const QString& copyPath) {
    QFile::remove(copyPath);
    const double ms = timeMs([&] {
        QFile source(store), target(copyPath);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot copy " + store.toStdString());
        // Uses a 1 MiB buffer; the loop ends on end of file or on a read error.
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 n; (n = source.read(buffer.data(), buffer.size())) > 0;) target.write(buffer.constData(), n);
        // Flushes and then calls fsync, so the time includes the data reaching the disk, as a
        // backup's own sync would.
        target.flush();
        ::fsync(target.handle());
    });
    QFile::remove(copyPath);
    return ms;
}

}  // namespace bench
