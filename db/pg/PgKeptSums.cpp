#include "db/pg/PgKeptSums.h"

#include "db/pg/PgStore.h"

#include "core/TenThousandths.h"
#include "db/schema/KeptSums.h"
#include "db/schema/Schema.h"

#include <cmath>

namespace pg {

namespace {

const schema::Table& lines() { return *schema::findTable(u"xsmx"); }
QString linesName() { return QString::fromUtf8(lines().name); }

std::vector<QString> numberColumns() {
    std::vector<QString> names;
    for (const schema::Column& c : lines().columns)
        if (c.kind == FieldKind::Number) names.push_back(QString::fromUtf8(c.name));
    return names;
}
QString quoted(const QString& name) { return "\"" + name + "\""; }

constexpr char kSlot[] = "slot";
constexpr char kUncounted[] = "uncounted";
constexpr char kKeep[] = "xsmx_sums_keep";
constexpr char kFold[] = "xsmx_sums_fold";
constexpr char kRead[] = "xsmx_kept_sums";
// The writer that folds holds it; no other waits for it.
constexpr int kFoldLock = 7890626;

QString bound() { return QString::number(tenthousandths::kRoundedBelow, 'f', 1) + "::float8"; }
// A value's count of ten-thousandths by the program's rule step by step, in
// a double as the program works it out (the product, a half away from zero,
// the fraction cut off), taken exactly as a whole number; a value past the
// bound, or none, counts nothing.
QString counted(const QString& v) {
    return "(CASE WHEN abs(" + v + ") < " + bound() + " THEN trunc(" + v + " * 10000::float8 + CASE WHEN " + v +
           " < 0 THEN -0.5::float8 ELSE 0.5::float8 END)::bigint ELSE 0 END)";
}
// 1 for a value the rule does not count (past the bound), else 0.
QString uncounted(const QString& v) { return "(CASE WHEN abs(" + v + ") >= " + bound() + " THEN 1 ELSE 0 END)"; }
QString uncountedOf(const QString& row) {
    QStringList terms;
    for (const QString& c : numberColumns()) terms << uncounted(row + "." + quoted(c));
    return terms.join(" + ");
}

// The kept row's columns after the slot, in order.
QStringList keptColumns() {
    QStringList names{QString::fromUtf8(schema::kKeptRows), QString::fromLatin1(kUncounted)};
    for (const QString& c : numberColumns()) names << quoted(c);
    return names;
}

// Adds the columns of `excluded` to those of the kept row `k`.
QString addedOn() {
    QStringList set;
    for (const QString& c : keptColumns()) set << c + " = k." + c + " + excluded." + c;
    return "ON CONFLICT (" + QString::fromLatin1(kSlot) + ") DO UPDATE SET " + set.join(", ");
}

// Once for each statement, from the rows it wrote: a statement of a
// hundred thousand lines writes the kept row once, not once for each line.
QString keepBody() {
    QString declare = "DECLARE\n  d_rows bigint := 0;\n  d_uncounted bigint := 0;\n";
    QStringList took{"-count(*)", "-coalesce(sum(" + uncountedOf("o") + "), 0)"},
        added{"d_rows + count(*)", "d_uncounted + coalesce(sum(" + uncountedOf("n") + "), 0)"},
        into{"d_rows", "d_uncounted"}, values{"pg_backend_pid()", "d_rows", "d_uncounted"},
        unchanged{"d_rows = 0", "d_uncounted = 0"};
    int i = 0;
    for (const QString& c : numberColumns()) {
        const QString d = "d" + QString::number(++i);
        declare += "  " + d + " numeric := 0;\n";
        took << "-coalesce(sum(" + counted("o." + quoted(c)) + "), 0)";
        added << d + " + coalesce(sum(" + counted("n." + quoted(c)) + "), 0)";
        into << d;
        values << d;
        unchanged << d + " = 0";
    }
    return "\n" + declare + "BEGIN\n  IF TG_OP <> 'INSERT' THEN\n    SELECT " + took.join(", ") + " INTO " +
           into.join(", ") + " FROM old_rows AS o;\n  END IF;\n  IF TG_OP <> 'DELETE' THEN\n    SELECT " +
           added.join(", ") + " INTO " + into.join(", ") +
           " FROM new_rows AS n;\n  END IF;\n"
           // A write that changed no figure (a name, a note) leaves the row be.
           "  IF " +
           unchanged.join(" AND ") +
           " THEN\n    RETURN NULL;\n  END IF;\n"
           "  INSERT INTO " +
           keptSumsTableName() + " AS k VALUES (" + values.join(", ") + ") " + addedOn() +
           ";\n  IF random() < 0.01 THEN\n    PERFORM " + QString::fromLatin1(kFold) +
           "();\n  END IF;\n  RETURN NULL;\nEND\n";
}

QString sumsOf(const QString& from) {
    QStringList sums;
    for (const QString& c : keptColumns()) sums << "coalesce(sum(" + c + "), 0)";
    return sums.join(", ") + " FROM " + from;
}

// The rows of processes no longer there, but for any another holds (one
// that took a process id again that moment), added into row 0.
QString foldBody() {
    const QString sums = keptSumsTableName();
    return "\nBEGIN\n  IF NOT pg_try_advisory_xact_lock(" + QString::number(kFoldLock) +
           ") THEN\n    RETURN;\n  END IF;\n"
           "  WITH idle AS (SELECT slot FROM " +
           sums +
           " WHERE slot <> 0 AND slot <> pg_backend_pid() AND slot NOT IN "
           "(SELECT pid FROM pg_stat_activity WHERE pid IS NOT NULL) FOR UPDATE SKIP LOCKED),\n"
           "  gone AS (DELETE FROM " +
           sums +
           " WHERE slot IN (SELECT slot FROM idle) RETURNING *)\n"
           "  INSERT INTO " +
           sums + " AS k SELECT 0, " + sumsOf("gone") + " HAVING count(*) > 0 " + addedOn() + ";\nEND\n";
}

QString readBody() {
    QStringList sums{"coalesce(sum(" + QString::fromUtf8(schema::kKeptRows) + "), 0)::bigint",
                     "coalesce(sum(" + QString::fromLatin1(kUncounted) + "), 0)::bigint"};
    for (const QString& c : numberColumns()) sums << "coalesce(sum(" + quoted(c) + "), 0)";
    return "SELECT " + sums.join(", ") + " FROM " + keptSumsTableName();
}

QString readReturns() {
    QStringList columns{QString::fromUtf8(schema::kKeptRows) + " bigint", QString::fromLatin1(kUncounted) + " bigint"};
    for (const QString& c : numberColumns()) columns << quoted(c) + " numeric";
    return "TABLE(" + columns.join(", ") + ")";
}

struct Made {
    QString signature, returns, attributes, body;
};
std::vector<Made> functions() {
    const QString owner = QStringLiteral("SECURITY DEFINER SET search_path FROM CURRENT");
    return {{QString::fromLatin1(kKeep) + "()", QStringLiteral("trigger"), "LANGUAGE plpgsql " + owner, keepBody()},
            {QString::fromLatin1(kFold) + "()", QStringLiteral("void"), "LANGUAGE plpgsql " + owner, foldBody()},
            {QString::fromLatin1(kRead) + "()", readReturns(), "LANGUAGE sql STABLE " + owner, readBody()}};
}

// The three triggers, after each statement (not for each row, not before,
// not instead), each with the rows it wrote.
constexpr char kTriggersWith[] =
    "(tgtype & 67 = 0 AND ((tgtype & 28 = 4 AND tgnewtable = 'new_rows' AND tgoldtable IS NULL) OR "
    "(tgtype & 28 = 8 AND tgoldtable = 'old_rows' AND tgnewtable IS NULL) OR "
    "(tgtype & 28 = 16 AND tgoldtable = 'old_rows' AND tgnewtable = 'new_rows')))";
struct Trigger {
    const char* suffix;
    const char* event;
    const char* referencing;
};
constexpr Trigger kTriggers[] = {{"_insert", "INSERT", "NEW TABLE AS new_rows"},
                                 {"_delete", "DELETE", "OLD TABLE AS old_rows"},
                                 {"_update", "UPDATE", "OLD TABLE AS old_rows NEW TABLE AS new_rows"}};

constexpr char kIsTable[] = "SELECT to_regclass($1) IS NOT NULL";
constexpr char kColumnsOf[] =
    "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
    "WHERE attrelid = to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum";
constexpr char kKeyOf[] =
    "SELECT count(*) FROM pg_constraint WHERE conrelid = to_regclass($1) AND contype = 'p' "
    "AND conkey = ARRAY[(SELECT attnum FROM pg_attribute WHERE attrelid = to_regclass($1) AND attname = 'slot')]";
constexpr char kFunctionOf[] = "SELECT prosrc FROM pg_proc WHERE oid = to_regprocedure($1)";
// How many of the three are there as made: 3.
QByteArray triggersOf() {
    return "SELECT count(DISTINCT tgtype & 28) FROM pg_trigger WHERE tgrelid = to_regclass($1) AND NOT tgisinternal "
           "AND tgfoid = to_regprocedure($2) AND tgenabled <> 'D' AND " +
           QByteArray(kTriggersWith);
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

Params triggerParams() { return {utf8(linesName()), utf8(QString::fromLatin1(kKeep) + "()")}; }

// The columns the table has: the slot, the count, the values not counted
// and each number column's sum.
std::vector<std::pair<QString, QString>> expectedColumns() {
    std::vector<std::pair<QString, QString>> columns{{QString::fromLatin1(kSlot), QStringLiteral("integer")},
                                                     {QString::fromUtf8(schema::kKeptRows), QStringLiteral("bigint")},
                                                     {QString::fromLatin1(kUncounted), QStringLiteral("bigint")}};
    for (const QString& c : numberColumns()) columns.emplace_back(c, QStringLiteral("numeric"));
    return columns;
}

// A count of ten-thousandths as the figure a footer shows.
QString figure(const QString& tenThousandths) {
    QString text = QString::number(tenThousandths.toDouble() / 10000.0, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text;
}

}  // namespace

QString keptSumsTableName() { return schema::keptSumsTable(lines()); }

QStringList keptSumsFunctionNames() {
    QStringList names;
    for (const Made& f : functions()) names << f.signature;
    return names;
}

QStringList keptSumsTriggers() {
    QStringList names;
    for (const Trigger& t : kTriggers) names << keptSumsTableName() + QString::fromLatin1(t.suffix);
    return names;
}

QString keptSumsRefill() {
    const QString sums = keptSumsTableName();
    QStringList filled{"count(*)", "coalesce(sum(" + uncountedOf(linesName()) + "), 0)"};
    for (const QString& c : numberColumns()) filled << "coalesce(sum(" + counted(quoted(c)) + "), 0)";
    return "LOCK TABLE " + linesName() + " IN SHARE MODE;\nDELETE FROM " + sums + ";\nINSERT INTO " + sums +
           " SELECT 0, " + filled.join(", ") + " FROM " + linesName() + ";\n";
}

QString keptSumsStatements() {
    QStringList columns{QString::fromLatin1(kSlot) + " integer PRIMARY KEY",
                        QString::fromUtf8(schema::kKeptRows) + " bigint NOT NULL",
                        QString::fromLatin1(kUncounted) + " bigint NOT NULL"};
    for (const QString& c : numberColumns()) columns << quoted(c) + " numeric NOT NULL";
    QString sql = "CREATE TABLE " + keptSumsTableName() + " (" + columns.join(", ") + ");\n";
    for (const Made& f : functions())
        sql += "CREATE FUNCTION " + f.signature + " RETURNS " + f.returns + " " + f.attributes + " AS $body$" + f.body +
               "$body$;\n";
    for (const Trigger& t : kTriggers)
        sql += "CREATE TRIGGER " + keptSumsTableName() + QString::fromLatin1(t.suffix) + " AFTER " +
               QString::fromLatin1(t.event) + " ON " + linesName() + " REFERENCING " +
               QString::fromLatin1(t.referencing) + " FOR EACH STATEMENT EXECUTE FUNCTION " +
               QString::fromLatin1(kKeep) + "();\n";
    return sql + keptSumsRefill();
}

QString keptSumsRead() { return "SELECT * FROM " + QString::fromLatin1(kRead) + "()"; }

std::optional<Store::KeptSums> keptSumsOf(Cursor& read) {
    if (!read.step()) return std::nullopt;
    const std::vector<QString> names = numberColumns();
    if (read.columnCount() != int(names.size()) + 2) return std::nullopt;
    const CellRef rows = read.cell(0), notCounted = read.cell(1);
    if (rows.type != CellType::Int || notCounted.type != CellType::Int || notCounted.integer != 0) return std::nullopt;
    Store::KeptSums kept;
    kept.rows = rows.integer;
    // Past 2^53 a double no longer counts each ten-thousandth (and the
    // nearest double to a sum past it is not below it); below, it is exact.
    constexpr double kExact = 9007199254740992.0;  // 2^53
    for (size_t i = 0; i < names.size(); ++i) {
        const CellRef v = read.cell(int(i) + 2);
        if (v.type != CellType::Real || !(std::fabs(v.real) < kExact)) return std::nullopt;
        kept.sums[names[i]] = v.real;
    }
    return kept;
}

std::vector<Statement> keptSumsQuestions() {
    const QByteArray table = utf8(keptSumsTableName());
    std::vector<Statement> q{{kIsTable, {table}}, {kColumnsOf, {table}}, {kKeyOf, {table}}};
    for (const Made& f : functions()) q.push_back({kFunctionOf, {utf8(f.signature)}});
    q.push_back({triggersOf(), triggerParams()});
    return q;
}

QString keptSumsStructureFault(Connection& c) {
    const QString table = keptSumsTableName();
    const QByteArray name = utf8(table);
    if (c.exec(kIsTable, {name}).text(0, 0).startsWith('f'))
        return "缺少记下销售明细行数和合计的表 " + table +
               "（这个数据库是本程序较早的版本建立的；用 jxcdb init 加上它）";
    const Result r = c.exec(kColumnsOf, {name});
    const auto expected = expectedColumns();
    bool same = r.rows() == int(expected.size());
    for (int row = 0; same && row < r.rows(); ++row)
        same = r.text(row, 0) == expected[size_t(row)].first && r.text(row, 1) == expected[size_t(row)].second;
    if (!same || c.exec(kKeyOf, {name}).text(0, 0) != QLatin1String("1"))
        return "表 " + table + " 的列与本程序的定义不同";
    for (const Made& f : functions()) {
        const Result body = c.exec(kFunctionOf, {utf8(f.signature)});
        if (body.rows() == 0) return "缺少函数 " + f.signature;
        if (body.text(0, 0) != f.body) return "函数 " + f.signature + " 与本程序的定义不同";
    }
    if (c.exec(triggersOf(), triggerParams()).text(0, 0) != QLatin1String("3"))
        return "表 " + linesName() + " 缺少触发器 " + keptSumsTriggers().join(QStringLiteral("、")) +
               " 中的一个（它们记下销售明细的行数和合计）";
    return {};
}

QString keptSumsDiffer(Connection& c) {
    // Each figure as kept and as the lines give it, side by side; the kept
    // ones as a till reads them, which may not read the table itself.
    QStringList summed{"count(*)", "coalesce(sum(" + uncountedOf(linesName()) + "), 0)"};
    for (const QString& col : numberColumns()) summed << "coalesce(sum(" + counted(quoted(col)) + "), 0)";
    const QStringList kept = keptColumns();
    QStringList pairs, named;
    for (int i = 0; i < summed.size(); ++i) {
        pairs << "k." + kept[i] + "::text"
              << "l.l" + QString::number(i) + "::text";
        named << summed[i] + " AS l" + QString::number(i);
    }
    const Result r = c.exec(("SELECT " + pairs.join(", ") + " FROM " + QString::fromLatin1(kRead) +
                             "() AS k, (SELECT " + named.join(", ") + " FROM " + linesName() + ") AS l")
                                .toUtf8());
    QStringList differ;
    if (r.text(0, 0) != r.text(0, 1)) differ << "记下 " + r.text(0, 0) + " 行，实有 " + r.text(0, 1) + " 行";
    if (r.text(0, 2) != r.text(0, 3))
        differ << "记下 " + r.text(0, 2) + " 个不能按四位小数合计的值，实有 " + r.text(0, 3) + " 个";
    const std::vector<QString> names = numberColumns();
    for (size_t i = 0; i < names.size(); ++i) {
        const int at = 4 + 2 * int(i);
        if (r.text(0, at) != r.text(0, at + 1))
            differ << "“" + names[i] + "”记下 " + figure(r.text(0, at)) + "，各行合计 " + figure(r.text(0, at + 1));
    }
    if (differ.isEmpty()) return {};
    return "销售明细（表 " + linesName() + "）记下的行数和合计与各行不符（" + differ.join(QStringLiteral("；")) + "）";
}

}  // namespace pg

// One small read, whatever the count of lines.
std::optional<Store::KeptSums> PgStore::keptSums(const QString& table) {
    if (schema::keptSumsTable(table).isEmpty()) return std::nullopt;
    const std::unique_ptr<Cursor> read = prepare(pg::keptSumsRead());
    return pg::keptSumsOf(*read);
}
