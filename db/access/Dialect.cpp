/*
 * Rewrites statements from the desktop dialect into SQLite's in one character scan, then works out
 * from the rewritten text whether it is a plain "select * from T" whose rows can be keyed by
 * rowid. parse must run toSqlite first, because the select pattern only knows SQLite's
 * double-quoted names. The keyed text, the whole-table test and the SELECT count all read that
 * converted text. comparedAsNumbers runs last, over the fully converted statement.
 */
#include "db/access/Dialect.h"

#include "core/Errors.h"
#include "db/access/NumberComparison.h"
#include "core/Regional.h"

#include <QRegularExpression>

namespace dialect {

// Doubles every single quote so the text becomes one SQL string literal, e.g. it's becomes
// 'it''s'.
static QString quoteString(const QString& s) {
    QString out = s;
    out.replace('\'', QStringLiteral("''"));
    return '\'' + out + '\'';
}

// The body is read in the regional display format and written back in the store's text form,
// quoted; a body that is no date throws rather than passing through.
static QString dateLiteral(const QString& body) {
    const regional::DayTime v = regional::parseDisplayText(body);
    if (!v.isValid()) throw EDatabaseError("日期“" + body.trimmed() + "”的格式不正确");
    return quoteString(regional::toStoreText(v));
}

QString toSqlite(const QString& statement) {
    QString out;
    out.reserve(statement.size() + 16);
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = statement[i];
        // j stops on the closing quote or at the end of the text, and mid copies up to there
        // either way.
        if (c == '\'') {  // a string: copied as it is, '' included
            qsizetype j = i + 1;
            while (j < n) {
                if (statement[j] == '\'') {
                    if (j + 1 < n && statement[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += statement.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '"') {  // a string in double quotes
            // A double-quoted string becomes a single-quoted one: a doubled " inside becomes a
            // single ", and quoteString then doubles any single quote, e.g. "a'b" becomes 'a''b'.
            QString body;
            qsizetype j = i + 1;
            while (j < n) {
                if (statement[j] == '"') {
                    if (j + 1 < n && statement[j + 1] == '"') {
                        body += '"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                body += statement[j++];
            }
            if (j >= n) throw EDatabaseError("SQL 语句有误：字符串缺少结束的引号");
            out += quoteString(body);
            i = j + 1;
        } else if (c == '[') {  // a bracketed name
            const qsizetype j = statement.indexOf(']', i + 1);
            if (j < 0) throw EDatabaseError("SQL 语句有误：名称缺少“]”");
            QString name = statement.mid(i + 1, j - i - 1);
            name.replace('"', QStringLiteral("\"\""));
            out += '"' + name + '"';
            i = j + 1;
        } else if (c == '#') {  // a date literal
            const qsizetype j = statement.indexOf('#', i + 1);
            if (j < 0) throw EDatabaseError("SQL 语句有误：日期缺少结束的“#”");
            out += dateLiteral(statement.mid(i + 1, j - i - 1));
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return comparedAsNumbers(out);
}

static const QRegularExpression& plainSelect() {
    // The pattern requires "select * from" and a bare or double-quoted table name, followed by
    // whitespace that does not start JOIN, or by the end. "select * from T where x=1" captures T;
    // "select * from T join U" fails.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+("[^"]+"|[\p{L}_][\p{L}\p{N}_]*)(\s+(?!join\b)|\s*$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString plainSelectTable(const QString& s) {
    const auto m = plainSelect().match(s);
    if (!m.hasMatch()) return {};
    // The pattern still accepts "T , U" (a space before the comma) and a join after an alias, as
    // in "T t join U"; both are rejected here.
    const QString rest = s.mid(m.capturedEnd(1)).trimmed().toLower();
    if (rest.startsWith(',') || rest.contains(QStringLiteral(" join "))) return {};
    QString t = m.captured(1);
    // The quoted form cannot hold a quote, so dropping the first and last character leaves the
    // bare name.
    if (t.startsWith('"')) t = t.mid(1, t.size() - 2);
    return t;
}

bool wholeTableSelect(const QString& s) {
    const auto m = plainSelect().match(s);
    if (!m.hasMatch()) return false;
    QString rest = s.mid(m.capturedEnd(1)).trimmed();
    // One trailing ';' is allowed: "select * from T;" reads the whole table, but "select * from T
    // order by x" does not.
    if (rest.endsWith(';')) rest.chop(1);
    return rest.trimmed().isEmpty();
}

QString withRowKey(const QString& s) {
    const auto m = plainSelect().match(s);
    if (!m.hasMatch()) return s;
    // Replace the "*" of "select *" by "rowid, *".
    const qsizetype star = s.indexOf('*');
    return s.left(star) + QStringLiteral("rowid, *") + s.mid(star + 1);
}

// The SELECT keywords of a statement in SQLite's form, strings and quoted
// names left out: more than one means a query inside the statement.
static int countSelects(const QString& s) {
    int count = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n && s[j] != c) ++j;
            i = j + 1;  // a doubled quote reads as two quoted runs, which is the same
        } else if (c.isLetter() || c == '_') {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
            if (QStringView(s).mid(i, j - i).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0) ++count;
            i = j;
        } else {
            ++i;
        }
    }
    return count;
}

// With no single source table, any write may change the rows; otherwise only a write to that table
// does, with names compared without case.
bool Shape::mayReadFrom(const QString& other) const {
    const QString only = onlyTable();
    return only.isEmpty() || only.compare(other, Qt::CaseInsensitive) == 0;
}

Shape parse(const QString& statement) {
    Shape shape;
    shape.text = toSqlite(statement);
    shape.table = plainSelectTable(shape.text);
    // Only keyed statements get rowid in front; the others run exactly as converted.
    shape.keyedText = shape.keyed() ? withRowKey(shape.text) : shape.text;
    shape.wholeTable = shape.keyed() && wholeTableSelect(shape.text);
    shape.selects = countSelects(shape.text);
    return shape;
}

}  // namespace dialect
