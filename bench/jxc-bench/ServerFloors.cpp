/*
 * Times bare libpq reads of a server store, to serve as floors for the program's commands. Rows
 * arrive one at a time in single-row mode and are either summed into a sink or written to a
 * spreadsheet. An error result becomes an exception only after every result has been drained.
 */
#include "bench/jxc-bench/ServerFloors.h"

#include "bench/jxc-bench/FloorSheet.h"
#include "bench/jxc-bench/Measure.h"
#include "core/VectorState.h"
#include "db/pg/PgConnection.h"

#include <QFile>
#include <libpq-fe.h>
#include <stdexcept>

namespace bench {

namespace {

// Sends `sql` and hands each row's result to `onRow`, the rows one by one.
template <class OnRow>
void streamRows(PGconn* conn, const QString& sql, OnRow onRow) {
    // Single-row mode has to be set right after sending and before any result is fetched.
    if (!PQsendQuery(conn, sql.toUtf8().constData()) || !PQsetSingleRowMode(conn))
        throw std::runtime_error(PQerrorMessage(conn));
    std::string failure;
    // In the same clean vector state as the program's cursor reads in.
    while (PGresult* r = (vectorstate::clear(), PQgetResult(conn))) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) onRow(r);
        else if (status != PGRES_TUPLES_OK && failure.empty()) failure = PQresultErrorMessage(r);
        PQclear(r);
    }
    if (!failure.empty()) throw std::runtime_error(failure + " in " + sql.toStdString());
}

// Volatile, so the sum of the values has to be stored and the reads that feed it cannot be
// dropped.
volatile double sink = 0;

}  // namespace

double serverFloorReadMs(const QString& uri, const QStringList& statements) {
    pg::Connection c(uri);
    return timeMs([&] {
        double check = 0;
        for (const QString& sql : statements)
            streamRows(c.get(), sql, [&check](const PGresult* r) {
                for (int col = 0, n = PQnfields(r); col < n; ++col)
                    if (PQgetlength(r, 0, col) > 0) check += PQgetvalue(r, 0, col)[0];
            });
        sink = check;
    });
}

double serverFloorExportMs(const QString& uri, const QString& xlsxPath) {
    pg::Connection c(uri);
    const QByteArray file = QFile::encodeName(xlsxPath);
    const double ms = timeMs([&] {
        FloorSheet sheet(file);
        lxw_row_t row = 0;
        streamRows(c.get(), QStringLiteral("select * from xsmx"), [&](const PGresult* r) {
            const int columns = PQnfields(r);
            // The column names fill row 0 once, before the first data row, so data starts at row
            // 1.
            if (row == 0)
                for (int col = 0; col < columns; ++col) sheet.write(row, col, PQfname(r, col));
            ++row;
            for (int col = 0; col < columns; ++col)
                if (!PQgetisnull(r, 0, col)) sheet.write(row, col, PQgetvalue(r, 0, col));
        });
    });
    // Removed after the clock stops, so deleting the file is not timed.
    QFile::remove(xlsxPath);
    return ms;
}

}  // namespace bench
