#include "db/pg/PgSchema.h"

#include "db/schema/ColumnFault.h"
#include "core/Errors.h"
#include "db/schema/Schema.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgKeptSums.h"
#include "db/pg/PgTransaction.h"

#include <algorithm>

namespace pg {

namespace {

// A function the program's statements call, as the server names it and as it is made.
struct Function {
    const char* signature;   // as to_regprocedure() takes it
    const char* definition;  // name and arguments in CREATE FUNCTION
    const char* returns;     // as format_type() shows it
    const char* attributes;
    const char* body;
};

// compared_number(text) reads a text as the program's number reading does:
// blanks around, a sign, digits with one point (either side may be empty),
// an exponent; in extended precision, kept as a double, so that a value past
// a double's range becomes infinite or 0. Any other text is refused in the
// words the desktop database used.
constexpr char kComparedNumberText[] = R"(
DECLARE
  part text[] := regexp_match(t, '^ *([+-]?)([0-9]*)(\.?)([0-9]*)(?:[eE]([+-]?[0-9]+))? *$');
  normalized text;
  digits text;
  magnitude numeric;
  sign double precision;
  n numeric;
BEGIN
  IF part IS NOT NULL AND (part[2] <> '' OR part[3] <> '') THEN
    -- The server wants a digit on each side of the point.
    normalized := part[1] || CASE WHEN part[2] = '' THEN '0' ELSE part[2] END
      || CASE WHEN part[4] = '' THEN '' ELSE '.' || part[4] END
      || CASE WHEN part[5] IS NULL THEN '' ELSE 'e' || part[5] END;
    sign := CASE WHEN part[1] = '-' THEN -1 ELSE 1 END;
    digits := ltrim(part[2] || part[4], '0');
    IF digits = '' THEN
      RETURN sign * 0;
    END IF;
    -- The power of ten of the first digit that is not 0.
    magnitude := length(part[2]) - (length(part[2] || part[4]) - length(digits)) - 1 + coalesce(part[5]::numeric, 0);
    IF abs(magnitude) <= 300 THEN
      RETURN normalized::double precision;
    END IF;
    IF magnitude < -400 THEN
      RETURN sign * 0;
    END IF;
    IF magnitude > 400 AND magnitude <= 4932 THEN
      RETURN sign * 'Infinity'::double precision;
    END IF;
    IF magnitude <= 400 THEN
      n := abs(normalized::numeric);
      IF n >= 1.797693134862315807937289714053e308 THEN
        RETURN sign * 'Infinity'::double precision;
      END IF;
      IF n <= 2.4703282292062327208828439643e-324 THEN
        RETURN sign * 0;
      END IF;
      RETURN normalized::double precision;
    END IF;
  END IF;
  -- No number, or one too large even for extended precision.
  RAISE EXCEPTION '标准表达式中数据类型不匹配：“%”不是数字', t USING ERRCODE = 'datatype_mismatch';
END
)";

constexpr char kNumberCheckText[] = R"(
BEGIN
  IF t IS NOT NULL THEN
    PERFORM compared_number(t);
  END IF;
  RETURN true;
END
)";

constexpr char kChanged[] = R"(
BEGIN
  PERFORM pg_notify('jxc_changed', TG_TABLE_NAME);
  RETURN NULL;
END
)";

// Each row a statement wrote, in the change log other tills catch up from;
// now and then the entries no till needs any more go (see kPruneKeep).
constexpr char kChangeRow[] = R"(
DECLARE
  k bigint;
  s bigint;
  h xid8;
BEGIN
  IF TG_OP = 'DELETE' THEN
    k := OLD.rowid;
  ELSE
    k := NEW.rowid;
  END IF;
  INSERT INTO jxc_change (tbl, row_key) VALUES (TG_TABLE_NAME, k) RETURNING seq INTO s;
  IF TG_OP = 'UPDATE' AND OLD.rowid <> NEW.rowid THEN
    INSERT INTO jxc_change (tbl, row_key) VALUES (TG_TABLE_NAME, OLD.rowid);
  END IF;
  -- One writer at a time prunes, and none waits for it.
  IF s % 1000 = 0 AND pg_try_advisory_xact_lock(7890625) THEN
    SELECT xid INTO h FROM jxc_change WHERE seq <= s - 100000 ORDER BY seq DESC LIMIT 1;
    IF h IS NOT NULL THEN
      DELETE FROM jxc_change WHERE xid < h;
      UPDATE jxc_change_pruned SET horizon = greatest(horizon, h);
    END IF;
  END IF;
  RETURN NULL;
END
)";

// What a till has not seen of the log since its snapshot `since`: the rows
// other connections' commits wrote, and a row of nulls when entries it has
// not seen may have been pruned. Stable, so it reads the log as of the
// calling statement's snapshot.
constexpr char kChangesSince[] = R"(
  SELECT NULL::text, NULL::bigint FROM jxc_change_pruned WHERE horizon > pg_snapshot_xmin(since)
  UNION ALL
  SELECT tbl, row_key FROM jxc_change
  WHERE xid >= pg_snapshot_xmin(since) AND NOT pg_visible_in_snapshot(xid, since) AND pid <> pg_backend_pid()
)";

// The tills may only read and write the three tables; the log is written
// and read through these, as their owner.
constexpr char kOwnerSqlStable[] = "LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT";
constexpr char kOwnerPlpgsql[] = "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT";

constexpr char kSqlImmutable[] = "LANGUAGE sql IMMUTABLE PARALLEL SAFE";
constexpr char kPlpgsqlImmutable[] = "LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE";

constexpr Function kFunctions[] = {
    {"year(timestamp without time zone)", "year(timestamp without time zone)", "integer", kSqlImmutable,
     "SELECT extract(year FROM $1)::integer"},
    {"month(timestamp without time zone)", "month(timestamp without time zone)", "integer", kSqlImmutable,
     "SELECT extract(month FROM $1)::integer"},
    {"day(timestamp without time zone)", "day(timestamp without time zone)", "integer", kSqlImmutable,
     "SELECT extract(day FROM $1)::integer"},
    {"compared_number(text)", "compared_number(t text)", "double precision",
     "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE", kComparedNumberText},
    {"compared_number(double precision)", "compared_number(double precision)", "double precision", kSqlImmutable,
     "SELECT $1"},
    {"compared_number(integer)", "compared_number(integer)", "integer", kSqlImmutable, "SELECT $1"},
    {"number_check(text)", "number_check(t text)", "boolean", kPlpgsqlImmutable, kNumberCheckText},
    {"number_check(double precision)", "number_check(double precision)", "boolean", kSqlImmutable, "SELECT true"},
    {"number_check(integer)", "number_check(integer)", "boolean", kSqlImmutable, "SELECT true"},
    {"jxc_changed()", "jxc_changed()", "trigger", "LANGUAGE plpgsql", kChanged},
};

// The change log's functions, made with the log.
constexpr Function kLogFunctions[] = {
    {"jxc_change_row()", "jxc_change_row()", "trigger", kOwnerPlpgsql, kChangeRow},
    {"jxc_changes_since(pg_snapshot)", "jxc_changes_since(since pg_snapshot)", "TABLE(tbl text, row_key bigint)",
     kOwnerSqlStable, kChangesSince},
};
constexpr const char* kLogTables[] = {"jxc_change", "jxc_change_pruned"};

constexpr char kTrigger[] = "jxc_changed";
constexpr char kRowTrigger[] = "jxc_change_row";

// The change log: every row the store's tables had written, by whom (the
// server process of the connection) and in which transaction, so that a
// till can read what others committed since a snapshot of its own.
constexpr char kChangeLog[] =
    "CREATE TABLE jxc_change (\n"
    "  seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,\n"
    "  xid xid8 NOT NULL DEFAULT pg_current_xact_id(),\n"
    "  pid integer NOT NULL DEFAULT pg_backend_pid(),\n"
    "  tbl text NOT NULL,\n"
    "  row_key bigint NOT NULL\n"
    ");\n"
    "CREATE INDEX jxc_change_xid ON jxc_change(xid);\n"
    // Every entry of a transaction before the horizon is gone.
    "CREATE TABLE jxc_change_pruned (horizon xid8 NOT NULL);\n"
    "INSERT INTO jxc_change_pruned VALUES ('0');\n";

QString quoted(const char* name) { return "\"" + QString::fromUtf8(name) + "\""; }

// The condition that keeps a column's values of its kind; empty for text.
// Written as the server shows it back, so that the check can compare them.
QString serverKindCondition(const schema::Column& c) {
    const QString q = quoted(c.name);
    switch (c.kind) {
        case FieldKind::Number:
            return q +
                   " <> ALL (ARRAY['NaN'::double precision, 'Infinity'::double precision, "
                   "'-Infinity'::double precision])";
        case FieldKind::DateTime:
            // What a file holds: four-digit years, no infinities.
            return q + " >= '0001-01-01 00:00:00'::timestamp without time zone AND " + q +
                   " <= '9999-12-31 23:59:59'::timestamp without time zone";
        case FieldKind::Text:
            break;
    }
    return {};
}

QString constraintName(const schema::Table& t, const schema::Column& c) {
    return "\"" + QString::fromUtf8(t.name) + "_" + QString::fromUtf8(c.name) + "_kind\"";
}

// A constraint's text with the blanks and parentheses that the server adds or drops left out.
QString canonical(const QString& definition) {
    QString out;
    for (const QChar ch : definition)
        if (!ch.isSpace() && ch != '(' && ch != ')') out += ch;
    return out;
}

// The columns a table has on the server: rowid first, then the schema's.
std::vector<ColumnInfo> serverColumns(const schema::Table& table) {
    std::vector<ColumnInfo> columns{{QStringLiteral("rowid"), QStringLiteral("bigint")}};
    for (const schema::Column& c : table.columns) columns.push_back({QString::fromUtf8(c.name), serverType(c.kind)});
    return columns;
}

QByteArray utf8(const char* text) { return QByteArray(text); }

// The catalog questions of the store check, each as it is asked.
constexpr char kIsTable[] = "SELECT to_regclass($1) IS NOT NULL";
constexpr char kMarker[] = "SELECT obj_description(to_regclass('jxc'), 'pg_class')";
constexpr char kColumnsOf[] =
    "SELECT attname, format_type(atttypid, atttypmod), attidentity FROM pg_attribute "
    "WHERE attrelid = to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum";
constexpr char kPrimaryKeyOf[] =
    "SELECT count(*) FROM pg_constraint WHERE conrelid = to_regclass($1) AND contype = 'p' "
    "AND conkey = ARRAY[(SELECT attnum FROM pg_attribute WHERE attrelid = to_regclass($1) AND attname = 'rowid')]";
constexpr char kLogColumns[] =
    "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
    "WHERE attrelid = to_regclass('jxc_change') AND attnum > 0 AND NOT attisdropped ORDER BY attnum";
constexpr char kFunctionOf[] =
    "SELECT format_type(prorettype, NULL), prosrc FROM pg_proc WHERE oid = to_regprocedure($1)";
// Triggers of function $2 on table $1, enabled, with the bits $3 of their
// type set and those of $4 clear.
constexpr char kTriggersOf[] =
    "SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass($1) AND NOT tgisinternal "
    "AND tgfoid = to_regprocedure($2) AND tgenabled <> 'D' AND tgtype & $3::int = $3::int AND tgtype & $4::int = 0";
constexpr char kKindConstraintsOf[] =
    "SELECT a.attname, pg_get_constraintdef(k.oid) FROM pg_constraint k JOIN pg_attribute a "
    "ON a.attrelid = k.conrelid AND k.conkey = ARRAY[a.attnum] "
    "WHERE k.conrelid = to_regclass($1) AND k.contype = 'c' AND k.convalidated";

// The triggers every table of the store has.
struct TriggerCheck {
    const char* function;
    int kinds, notKinds;
    const char* name;
    const char* purpose;
};
constexpr TriggerCheck kTriggerChecks[] = {
    // After each statement that writes, whatever it wrote.
    {"jxc_changed()", 28, 67, kTrigger, "它告诉其他电脑数据有了改动"},
    // After each row written, in the change log.
    {"jxc_change_row()", 29, 66, kRowTrigger, "它告诉其他电脑哪些行有了改动"},
};

Params triggerParams(const char* table, const TriggerCheck& t) {
    return {utf8(table), utf8(t.function), QByteArray::number(t.kinds), QByteArray::number(t.notKinds)};
}

std::vector<Function> allFunctions() {
    std::vector<Function> functions(std::begin(kFunctions), std::end(kFunctions));
    functions.insert(functions.end(), std::begin(kLogFunctions), std::end(kLogFunctions));
    return functions;
}

// Every question a till's check of the catalog asks, in the order asked.
std::vector<Statement> catalogQuestions() {
    std::vector<Statement> q;
    for (const schema::Table& t : schema::kTables) q.push_back({kIsTable, {utf8(t.name)}});
    q.push_back({kMarker, {}});
    for (const schema::Table& t : schema::kTables) {
        q.push_back({kColumnsOf, {utf8(t.name)}});
        q.push_back({kPrimaryKeyOf, {utf8(t.name)}});
    }
    for (const char* table : kLogTables) q.push_back({kIsTable, {utf8(table)}});
    q.push_back({kLogColumns, {}});
    for (const Function& f : allFunctions()) q.push_back({kFunctionOf, {utf8(f.signature)}});
    for (const schema::Table& t : schema::kTables)
        for (const TriggerCheck& check : kTriggerChecks) q.push_back({kTriggersOf, triggerParams(t.name, check)});
    for (const schema::Table& t : schema::kTables) q.push_back({kKindConstraintsOf, {utf8(t.name)}});
    for (Statement& s : keptSumsQuestions()) q.push_back(std::move(s));
    return q;
}

}  // namespace

QString storeMarker() { return "JXC5 " + QString::number(schema::kUserVersion); }

QString serverType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text:
            return QStringLiteral("text");
        case FieldKind::Number:
            return QStringLiteral("double precision");
        case FieldKind::DateTime:
            return QStringLiteral("timestamp(0) without time zone");
    }
    return QStringLiteral("text");
}

namespace {

QString createFunction(const Function& f) {
    return QStringLiteral("CREATE FUNCTION %1 RETURNS %2 %3 AS $body$%4$body$;\n")
        .arg(QString::fromUtf8(f.definition), QString::fromUtf8(f.returns), QString::fromUtf8(f.attributes),
             QString::fromUtf8(f.body));
}

// The change log, its functions and the triggers that fill it, for tables
// that are there already.
QString changeLogStatements() {
    QString sql = QString::fromLatin1(kChangeLog);
    for (const Function& f : kLogFunctions) sql += createFunction(f);
    for (const schema::Table& t : schema::kTables)
        sql += QStringLiteral(
                   "CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                   "EXECUTE FUNCTION jxc_change_row();\n")
                   .arg(QString::fromLatin1(kRowTrigger), QString::fromUtf8(t.name));
    return sql;
}

}  // namespace

namespace {

// A table with its row key, kind constraints, change notice and indexes;
// with `logged`, also the trigger that names its changed rows in the log.
QString tableStatements(const schema::Table& t, bool logged) {
    // BY DEFAULT: a store loaded from a file keeps the file's row keys.
    QStringList defs{QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    for (const schema::Column& c : t.columns) {
        QString def = quoted(c.name) + " " + serverType(c.kind);
        if (const QString cond = serverKindCondition(c); !cond.isEmpty())
            def += " CONSTRAINT " + constraintName(t, c) + " CHECK (" + cond + ")";
        defs << def;
    }
    const QString name = QString::fromUtf8(t.name);
    QString sql = "CREATE TABLE " + name + " (\n  " + defs.join(",\n  ") + "\n);\n";
    // Another till learns from this that it should read again.
    sql += QStringLiteral(
               "CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH STATEMENT "
               "EXECUTE FUNCTION jxc_changed();\n")
               .arg(QString::fromLatin1(kTrigger), name);
    if (logged)
        sql += QStringLiteral(
                   "CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                   "EXECUTE FUNCTION jxc_change_row();\n")
                   .arg(QString::fromLatin1(kRowTrigger), name);
    return sql + schema::indexStatements(t);
}

}  // namespace

QString createStatements() {
    QString sql;
    for (const Function& f : kFunctions) sql += createFunction(f);
    for (const schema::Table& t : schema::kTables) sql += tableStatements(t, false);
    // And which rows, so that it reads just those.
    sql += changeLogStatements();
    // And the sales lines' count and sums, for a footer that reads no line.
    sql += keptSumsStatements();
    sql += "INSERT INTO kcbj DEFAULT VALUES;\n";
    sql += "COMMENT ON TABLE jxc IS '" + storeMarker() + "';\n";
    return sql;
}

namespace {
// The table and the functions that keep the sales lines' count and sums.
QStringList keptSumsParts() { return QStringList{keptSumsTableName()} + keptSumsFunctionNames(); }
}  // namespace

QStringList existingStoreObjects(Connection& c) {
    QStringList found;
    for (const schema::Table& t : schema::kTables)
        if (!c.exec("SELECT to_regclass($1) IS NOT NULL", {utf8(t.name)}).text(0, 0).startsWith('f'))
            found << QString::fromUtf8(t.name);
    for (const Function& f : kFunctions)
        if (!c.exec("SELECT to_regprocedure($1) IS NOT NULL", {utf8(f.signature)}).text(0, 0).startsWith('f'))
            found << QString::fromUtf8(f.signature);
    for (const char* table : kLogTables)
        if (!c.exec("SELECT to_regclass($1) IS NOT NULL", {utf8(table)}).text(0, 0).startsWith('f'))
            found << QString::fromUtf8(table);
    for (const Function& f : kLogFunctions)
        if (!c.exec("SELECT to_regprocedure($1) IS NOT NULL", {utf8(f.signature)}).text(0, 0).startsWith('f'))
            found << QString::fromUtf8(f.signature);
    if (!c.exec("SELECT to_regclass($1) IS NOT NULL", {keptSumsTableName().toUtf8()}).text(0, 0).startsWith('f'))
        found << keptSumsTableName();
    for (const QString& f : keptSumsFunctionNames())
        if (!c.exec("SELECT to_regprocedure($1) IS NOT NULL", {f.toUtf8()}).text(0, 0).startsWith('f')) found << f;
    return found;
}

namespace {

// Whether `found` is a store this version's marker names that lacks only
// what later versions added (the change log, the receipts' tables).
bool olderStore(Connection& c, const QStringList& found) {
    QStringList first;
    for (const schema::Table& t : schema::kTables)
        if (!t.addedLater) first << QString::fromUtf8(t.name);
    for (const Function& f : kFunctions) first << QString::fromUtf8(f.signature);
    for (const QString& name : first)
        if (!found.contains(name)) return false;
    // The log comes whole or not at all.
    int logParts = 0, logFound = 0;
    for (const char* table : kLogTables) logFound += int(found.contains(QString::fromUtf8(table))), ++logParts;
    for (const Function& f : kLogFunctions) logFound += int(found.contains(QString::fromUtf8(f.signature))), ++logParts;
    if (logFound != 0 && logFound != logParts) return false;
    // So do the kept sums.
    int sumsFound = 0;
    for (const QString& part : keptSumsParts()) sumsFound += int(found.contains(part));
    if (sumsFound != 0 && sumsFound != keptSumsParts().size()) return false;
    const Result marker = c.exec("SELECT obj_description(to_regclass('jxc'), 'pg_class')");
    return !marker.isNull(0, 0) && marker.text(0, 0) == storeMarker();
}

}  // namespace

bool createServerStore(Connection& c) {
    const QStringList found = existingStoreObjects(c);
    if (found.isEmpty()) {
        c.execScript(createStatements().toUtf8());
        return true;
    }
    QStringList wholeStore;
    for (const schema::Table& t : schema::kTables) wholeStore << QString::fromUtf8(t.name);
    for (const Function& f : allFunctions()) wholeStore << QString::fromUtf8(f.signature);
    for (const char* table : kLogTables) wholeStore << QString::fromUtf8(table);
    wholeStore << keptSumsParts();
    std::sort(wholeStore.begin(), wholeStore.end());
    QStringList sortedFound = found;
    std::sort(sortedFound.begin(), sortedFound.end());
    if (sortedFound != wholeStore && olderStore(c, found)) {
        const bool logged = found.contains(QString::fromUtf8(kLogTables[0]));
        QByteArray sql;
        for (const schema::Table& t : schema::kTables)
            if (t.addedLater && !found.contains(QString::fromUtf8(t.name))) sql += tableStatements(t, logged).toUtf8();
        // The log's triggers go on every table, the ones just made too.
        if (!logged) sql += changeLogStatements().toUtf8();
        if (!found.contains(keptSumsTableName())) sql += keptSumsStatements().toUtf8();
        c.execScript(sql);
        return false;
    }
    throw EDatabaseError("数据库“" + c.shownUri() + "”里已有本程序的表或函数（" + found.join(QStringLiteral("、")) +
                         "），不会改动它。请用一个空的数据库");
}

namespace {

// What is wrong with the change log, or empty. A store made before there
// was one lacks it: said so, with the way to add it.
// With `readsRows`, also the one row of the pruning horizon, which only the
// owner may read: a till connecting checks the catalog alone.
QString changeLogFault(Connection& c, bool readsRows) {
    const QString missing = QStringLiteral("（这个数据库是本程序较早的版本建立的；用 jxcdb init 加上它）");
    for (const char* table : kLogTables)
        if (c.exec(kIsTable, {utf8(table)}).text(0, 0).startsWith('f'))
            return "缺少记录改动的表 " + QString::fromUtf8(table) + missing;
    const std::vector<ColumnInfo> expected{{QStringLiteral("seq"), QStringLiteral("bigint")},
                                           {QStringLiteral("xid"), QStringLiteral("xid8")},
                                           {QStringLiteral("pid"), QStringLiteral("integer")},
                                           {QStringLiteral("tbl"), QStringLiteral("text")},
                                           {QStringLiteral("row_key"), QStringLiteral("bigint")}};
    const Result r = c.exec(kLogColumns);
    std::vector<ColumnInfo> columns;
    for (int row = 0; row < r.rows(); ++row) columns.push_back({r.text(row, 0), r.text(row, 1)});
    if (const QString fault = columnFault(QStringLiteral("jxc_change"), expected, columns); !fault.isEmpty())
        return fault;
    if (!readsRows) return {};
    const qint64 horizons = c.exec("SELECT count(*) FROM jxc_change_pruned").text(0, 0).toLongLong();
    if (horizons != 1) return "表 jxc_change_pruned 应有一行，实有 " + QString::number(horizons) + " 行";
    return {};
}

// The first reason the database is not a store of this program, or empty;
// without `readsRows`, from the catalog alone.
QString structureFault(Connection& c, bool readsRows = true) {
    for (const schema::Table& t : schema::kTables)
        if (c.exec(kIsTable, {utf8(t.name)}).text(0, 0).startsWith('f'))
            return "缺少表 " + QString::fromUtf8(t.name) +
                   (t.addedLater ? QStringLiteral("（这个数据库是本程序较早的版本建立的；用 jxcdb init 加上它）")
                                 : QString());

    const Result marker = c.exec(kMarker);
    if (marker.isNull(0, 0)) return "表 jxc 上没有本程序的标记“" + storeMarker() + "”";
    if (marker.text(0, 0) != storeMarker())
        return "表 jxc 上的标记为“" + marker.text(0, 0) + "”，应为“" + storeMarker() + "”";

    for (const schema::Table& t : schema::kTables) {
        const QString name = QString::fromUtf8(t.name);
        const Result r = c.exec(kColumnsOf, {utf8(t.name)});
        std::vector<ColumnInfo> columns;
        for (int row = 0; row < r.rows(); ++row) columns.push_back({r.text(row, 0), r.text(row, 1)});
        if (const QString fault = columnFault(name, serverColumns(t), columns); !fault.isEmpty()) return fault;
        if (r.text(0, 2) != QLatin1String("d"))
            return "表 " + name + " 的列“rowid”不是自动编号（GENERATED BY DEFAULT AS IDENTITY）";
        const Result key = c.exec(kPrimaryKeyOf, {utf8(t.name)});
        if (key.text(0, 0) != QLatin1String("1")) return "表 " + name + " 的主键不是列“rowid”";
    }

    if (const QString fault = changeLogFault(c, readsRows); !fault.isEmpty()) return fault;
    if (const QString fault = keptSumsStructureFault(c); !fault.isEmpty()) return fault;

    for (const Function& f : allFunctions()) {
        const QString name = QString::fromUtf8(f.signature);
        const Result r = c.exec(kFunctionOf, {utf8(f.signature)});
        if (r.rows() == 0) return "缺少函数 " + name;
        // A function that returns a table shows its rows' type as record.
        const QString returns =
            QByteArray(f.returns).startsWith("TABLE") ? QStringLiteral("record") : QString::fromUtf8(f.returns);
        if (r.text(0, 0) != returns || r.text(0, 1) != QString::fromUtf8(f.body))
            return "函数 " + name + " 与本程序的定义不同";
    }

    for (const schema::Table& t : schema::kTables)
        for (const TriggerCheck& check : kTriggerChecks)
            if (c.exec(kTriggersOf, triggerParams(t.name, check)).text(0, 0) == QLatin1String("0"))
                return "表 " + QString::fromUtf8(t.name) + " 缺少触发器 " + QString::fromLatin1(check.name) + "（" +
                       QString::fromUtf8(check.purpose) + "）";
    return {};
}

// Values not of their column's kind (with `values`: it reads every row),
// then kind constraints that are missing.
QStringList kindFaults(Connection& c, bool values = true) {
    QStringList wrong, constraints;
    for (const schema::Table& t : schema::kTables) {
        const QString name = QString::fromUtf8(t.name);
        std::vector<const schema::Column*> kept;  // the columns with a kind condition
        QStringList counts;
        for (const schema::Column& col : t.columns)
            if (const QString cond = serverKindCondition(col); !cond.isEmpty()) {
                kept.push_back(&col);
                counts << "count(*) FILTER (WHERE NOT (" + cond + "))";
            }
        // One pass over the table counts them all.
        const Result bad = values ? c.exec("SELECT " + counts.join(", ").toUtf8() + " FROM " + t.name) : Result();
        const Result defined = c.exec(kKindConstraintsOf, {utf8(t.name)});
        for (size_t i = 0; i < kept.size(); ++i) {
            const schema::Column& col = *kept[i];
            const QString cond = serverKindCondition(col);
            const QString column = QString::fromUtf8(col.name);
            const QString kind = col.kind == FieldKind::Number ? QStringLiteral("数字") : QStringLiteral("日期时间");
            if (const QString count = values ? bad.text(0, int(i)) : QStringLiteral("0"); count != QLatin1String("0")) {
                const QByteArray example = "SELECT " + quoted(col.name).toUtf8() + "::text FROM " + t.name +
                                           " WHERE NOT (" + cond.toUtf8() + ") LIMIT 1";
                wrong << "表 " + name + " 的列“" + column + "”有 " + count + " 个值不是" + kind + "（如“" +
                             c.exec(example).text(0, 0) + "”）";
            }
            bool found = false;
            for (int row = 0; row < defined.rows() && !found; ++row)
                found = defined.text(row, 0) == column &&
                        canonical(defined.text(row, 1)) == canonical("CHECK (" + cond + ")");
            if (!found) constraints << "表 " + name + " 的列“" + column + "”没有只收" + kind + "的约束";
        }
    }
    return wrong + constraints;
}

QString notAStore(Connection& c, const QString& fault) {
    // A store an earlier version made is this program's all the same: it
    // only wants what jxcdb init adds.
    if (fault.contains(QStringLiteral("这个数据库是本程序较早的版本建立的")))
        return "“" + c.shownUri() + "”要先更新才能使用：" + fault;
    return "“" + c.shownUri() + "”不是本程序的数据库：" + fault;
}

// `keptDiffer`: how the kept count and sums of the sales lines differ from
// the lines', when all else passes; no fault of the books themselves.
StoreCheckResult checkIn(Connection& c, QString& keptDiffer) {
    const QString db = "“" + c.shownUri() + "”";
    // The log's horizon row is the owner's alone: a till checking its link
    // checks the rest, and the rights it needs.
    const bool readsLog =
        c.exec("SELECT has_table_privilege(to_regclass('jxc_change_pruned'), 'SELECT')").text(0, 0).startsWith('t');
    if (const QString fault = structureFault(c, readsLog); !fault.isEmpty()) return {false, notAStore(c, fault)};
    if (const QString lacks = missingRights(c); !lacks.isEmpty()) return {false, db + "：" + lacks};
    if (const QStringList faults = kindFaults(c); !faults.isEmpty())
        return {false, db + "的数据有误：" + faults.join(QStringLiteral("；"))};
    const qint64 rows = c.exec("SELECT count(*) FROM kcbj").text(0, 0).toLongLong();
    if (rows != 1) return {false, db + "不是本程序的数据库：表 kcbj 应有一行，实有 " + QString::number(rows) + " 行"};
    keptDiffer = keptSumsDiffer(c);
    return {true, db + "是本程序的数据库。"};
}

}  // namespace

namespace {

// The rights a till needs on each table of the books: it reads, sells,
// corrects and deletes. The rows name each table and right it lacks, in
// order; a table that is not there is the structure check's to tell.
constexpr const char* kTillRights[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};

QByteArray rightsQuestion() {
    QByteArrayList tables, rights;
    for (const schema::Table& t : schema::kTables) tables << "'" + QByteArray(t.name) + "'";
    for (const char* right : kTillRights) rights << "'" + QByteArray(right) + "'";
    return "SELECT t, p FROM unnest(ARRAY[" + tables.join(',') +
           "]) WITH ORDINALITY AS a(t, n) CROSS JOIN unnest(ARRAY[" + rights.join(',') +
           "]) WITH ORDINALITY AS b(p, o) WHERE to_regclass(t) IS NOT NULL AND NOT has_table_privilege(to_regclass(t), p) "
           "ORDER BY n, o";
}

constexpr char kWho[] = "SELECT current_user, quote_ident(current_user), current_database()";

}  // namespace

std::vector<Statement> connectQuestions() {
    std::vector<Statement> q = catalogQuestions();
    q.push_back({rightsQuestion(), {}});
    q.push_back({kWho, {}});
    return q;
}

QString missingRights(Connection& c) {
    const Result missing = c.exec(rightsQuestion());
    if (missing.rows() == 0) return {};
    QStringList lacks;
    for (int row = 0; row < missing.rows();) {
        const QString table = missing.text(row, 0);
        QStringList rights;
        for (; row < missing.rows() && missing.text(row, 0) == table; ++row) rights << missing.text(row, 1);
        lacks << "表 " + table + " 缺少 " + rights.join(QStringLiteral("、")) + " 权限";
    }
    const Result who = c.exec(kWho);
    QByteArrayList all, tables;
    for (const char* right : kTillRights) all << right;
    for (const schema::Table& t : schema::kTables) tables << t.name;
    const QString grant = "GRANT " + QString::fromUtf8(all.join(", ")) + " ON " + QString::fromUtf8(tables.join(", ")) +
                          " TO " + who.text(0, 1);
    return "数据库服务器没有给用户 " + who.text(0, 0) + " 本程序需要的权限：" + lacks.join(QStringLiteral("；")) +
           "。请让管理员在服务器上以 root 身份运行：\nsu - postgres -c \"psql -d " + who.text(0, 2) + " -c '" + grant +
           "'\"";
}

QString connectFault(Connection& c) {
    if (const QString fault = structureFault(c, false); !fault.isEmpty()) return notAStore(c, fault);
    // The values themselves the column kinds and their constraints keep.
    if (const QStringList faults = kindFaults(c, false); !faults.isEmpty())
        return "“" + c.shownUri() + "”的数据有误：" + faults.join(QStringLiteral("；"));
    return {};
}

StoreCheckResult checkServerStore(Connection& c, bool repair) {
    QString differ;
    StoreCheckResult result;
    try {
        // One moment of the database; within a caller's transaction, that one.
        if (!c.idle()) {
            result = checkIn(c, differ);
        } else {
            Transaction readOnly(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            result = checkIn(c, differ);
            readOnly.commit();
        }
        if (!result.ok || differ.isEmpty()) return result;
        const QString db = "“" + c.shownUri() + "”";
        if (!repair) return {false, db + "的数据有误：" + differ + "。可用 jxcdb check --repair 按各行重新计算。"};
        if (!c.idle()) {
            c.execScript(keptSumsRefill().toUtf8());
        } else {
            Transaction refill(c);
            c.execScript(keptSumsRefill().toUtf8());
            refill.commit();
        }
        return {true, result.message + differ + "，已按各行重新计算。"};
    } catch (const EDatabaseError& e) {
        return {false, "无法读取数据库“" + c.shownUri() + "”：" + e.message()};
    }
}

}  // namespace pg
