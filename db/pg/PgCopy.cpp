#include "db/pg/PgCopy.h"

#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgKeptSums.h"
#include "db/pg/PgSchema.h"
#include "db/pg/PgTransaction.h"
#include "db/schema/Schema.h"
#include "db/store/TableCopy.h"

#include <algorithm>
#include <charconv>
#include <libpq-fe.h>
#include <vector>

namespace pg {

namespace {

// ---- into the server ---------------------------------------------------------

// A cell in COPY's text form.
void appendCell(QByteArray& line, const CellRef& c) {
    switch (c.type) {
        case CellType::Null:
            line += "\\N";
            return;
        case CellType::Int:
            line += QByteArray::number(c.integer);
            return;
        case CellType::Real: {
            // The shortest text that reads back as the same double.
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, c.real).ptr;
            line.append(text, end - text);
            return;
        }
        default:
            break;
    }
    for (uint32_t i = 0; i < c.length; ++i) {
        switch (c.text[i]) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c.text[i];
        }
    }
}

// COPY … FROM STDIN in text format; abandoned unless finished, so that the
// connection can roll the transaction back.
class CopyIn : public RowSink {
public:
    CopyIn(Connection& c, const schema::Table& t) : c_(c), table_(t.name) {
        c_.exec("COPY " + table_ + " (" + schema::keyedColumnList(t) + ") FROM STDIN");
    }
    ~CopyIn() override {
        if (open_) {
            PQputCopyEnd(c_.get(), "abandoned");
            while (PGresult* r = PQgetResult(c_.get())) PQclear(r);
        }
    }

    void row(std::span<const CellRef> cells) override {
        for (size_t col = 0; col < cells.size(); ++col) {
            if (col > 0) buffer_ += '\t';
            appendCell(buffer_, cells[col]);
        }
        buffer_ += '\n';
        if (buffer_.size() >= (1 << 20)) flush();
    }

    void finish() override {
        flush();
        open_ = false;
        if (PQputCopyEnd(c_.get(), nullptr) != 1) c_.fail(nullptr, context());
        Result r(PQgetResult(c_.get()));
        while (PGresult* more = PQgetResult(c_.get())) PQclear(more);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) c_.fail(r.get(), context());
    }

private:
    QString context() const { return "无法把表 " + QString::fromUtf8(table_) + " 的数据写入服务器"; }
    void flush() {
        if (buffer_.isEmpty()) return;
        if (PQputCopyData(c_.get(), buffer_.constData(), int(buffer_.size())) != 1) c_.fail(nullptr, context());
        buffer_.clear();
    }

    Connection& c_;
    QByteArray table_;
    QByteArray buffer_;
    bool open_ = true;
};

}  // namespace

void loadIntoServer(Connection& c, TableSource& source) {
    Transaction t(c);
    if (!createServerStore(c))
        throw EDatabaseError("数据库“" + c.shownUri() + "”里已有本程序的表和数据，不会改动它。请用一个空的数据库");
    c.execScript("DELETE FROM kcbj");
    // The loaded rows are the store's first state, not changes a till has to catch up with.
    for (const schema::Table& table : schema::kTables)
        c.execScript(QByteArray("ALTER TABLE ") + table.name + " DISABLE TRIGGER jxc_change_row");
    // The lines' count and sums are made once from all of them, not a row at a time.
    for (const QString& trigger : keptSumsTriggers())
        c.execScript("ALTER TABLE xsmx DISABLE TRIGGER " + trigger.toUtf8());
    for (const schema::Table& table : schema::kTables) {
        CopyIn copy(c, table);
        source.readTable(table, copy);
        copy.finish();
    }
    for (const schema::Table& table : schema::kTables)
        c.execScript(QByteArray("ALTER TABLE ") + table.name + " ENABLE TRIGGER jxc_change_row");
    for (const QString& trigger : keptSumsTriggers())
        c.execScript("ALTER TABLE xsmx ENABLE TRIGGER " + trigger.toUtf8());
    c.execScript(keptSumsRefill().toUtf8());
    // New rows get keys after the loaded ones.
    for (const schema::Table& table : schema::kTables)
        c.exec(
            QByteArray("SELECT setval(pg_get_serial_sequence($1, 'rowid'), coalesce(max(rowid), 0) + 1, false) FROM ") +
                table.name,
            {QByteArray(table.name)});
    t.commit();
}

namespace {

// ---- server to file ---------------------------------------------------------

// One field of COPY's text output, unescaped.
QByteArray unescaped(const char* from, const char* to) {
    QByteArray out;
    out.reserve(to - from);
    for (const char* p = from; p < to; ++p) {
        if (*p != '\\' || p + 1 == to) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                out += *p;  // the server writes no other escapes but \\.
        }
    }
    return out;
}

// One field of a row as its column's kind is stored in a file: the key
// and numbers as numbers, the rest as text (unescaped into `text`).
CellRef fieldCell(FieldKind kind, bool isKey, const char* from, const char* to, QByteArray& text) {
    CellRef c;
    if (to - from == 2 && from[0] == '\\' && from[1] == 'N') return c;
    if (isKey) {
        c.type = CellType::Int;
        std::from_chars(from, to, c.integer);
    } else if (kind == FieldKind::Number) {
        c.type = CellType::Real;
        std::from_chars(from, to, c.real);
    } else {
        text = unescaped(from, to);
        c.type = CellType::LongText;
        c.text = text.constData();
        c.length = uint32_t(text.size());
    }
    return c;
}

void copyTableOut(Connection& c, const schema::Table& t, RowSink& into) {
    const QString context = "无法读取服务器上的表 " + QString::fromUtf8(t.name);
    const QByteArray copy =
        "COPY (SELECT " + schema::keyedColumnList(t) + " FROM " + t.name + " ORDER BY rowid) TO STDOUT";
    // Sent and read without blocking: a server that stalls is waited for as
    // any other, with the windows alive, and up to the limit.
    c.aboutToSend();
    if (!PQsendQuery(c.get(), copy.constData())) c.fail(nullptr, context);
    if (Result started(c.nextResult()); PQresultStatus(started.get()) != PGRES_COPY_OUT) {
        // The connection is free again only once the statement's end is read.
        while (PGresult* more = c.nextResult()) PQclear(more);
        c.fail(started.get(), context);
    }
    const size_t columns = t.columns.size() + 1;
    std::vector<CellRef> cells(columns);
    std::vector<QByteArray> texts(columns);
    bool whole = true;
    std::exception_ptr failed;
    for (;;) {
        char* row = nullptr;
        const int n = c.copyRow(&row);
        if (n < 0) break;
        const char* end = row + n;
        if (end > row && end[-1] == '\n') --end;
        const char* field = row;
        size_t index = 0;
        while (field <= end && index < columns) {
            const char* tab = std::find(field, end, '\t');
            const FieldKind kind = index == 0 ? FieldKind::Number : t.columns[index - 1].kind;
            cells[index] = fieldCell(kind, index == 0, field, tab, texts[index]);
            ++index;
            field = tab + 1;
        }
        // Every column, no more.
        whole = index == columns && field > end;
        if (whole) {
            try {
                into.row(cells);
            } catch (...) {
                failed = std::current_exception();
            }
        }
        PQfreemem(row);
        // The rest of the rows must still be read off the connection.
        if (!whole || failed) break;
    }
    // Reads what is left of the copy, so the connection is usable again.
    for (char* row = nullptr; (!whole || failed) && c.copyRow(&row) >= 0; row = nullptr) PQfreemem(row);
    Result r(c.nextResult());
    while (PGresult* more = c.nextResult()) PQclear(more);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) c.fail(r.get(), context);
    if (failed) std::rethrow_exception(failed);
    if (!whole) throw EJxcError("无法读取服务器上的表 " + QString::fromUtf8(t.name) + "：一行的列数不对");
}

}  // namespace

void copyServerBooks(Connection& c, TableTarget& file) {
    Transaction moment(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    for (const schema::Table& t : schema::kTables) {
        const std::unique_ptr<RowSink> sink = file.writeTable(t);
        // A server made before a table was added (no jxcdb init since) has
        // none of its rows: the backup is taken all the same.
        if (!t.addedLater ||
            !c.exec("SELECT to_regclass($1) IS NOT NULL", {QByteArray(t.name)}).text(0, 0).startsWith('f'))
            copyTableOut(c, t, *sink);
        sink->finish();
    }
    moment.commit();
}

}  // namespace pg
