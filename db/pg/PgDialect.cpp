#include "db/pg/PgDialect.h"

#include "db/Dialect.h"
#include "db/Schema.h"

#include <QRegularExpression>

namespace dialect {

namespace {

// Calls `outside(i)` for every index of `s` that is outside a 'string' and a
// "quoted name"; it returns how many characters it consumed (0: copy one).
template <typename F>
QString rewriteOutsideQuotes(const QString& s, F outside) {
    QString out;
    out.reserve(s.size() + 32);
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += s.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (const qsizetype used = outside(i, out)) {
            i += used;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// "?N" -> "$N"; ":name" -> "$k", one k per name, in order of appearance.
QString numberParameters(const QString& s, QStringList& parameters) {
    return rewriteOutsideQuotes(s, [&](qsizetype i, QString& out) -> qsizetype {
        const QChar c = s[i];
        if (c == '?' ) {
            qsizetype j = i + 1;
            while (j < s.size() && s[j].isDigit()) ++j;
            const int n = s.mid(i + 1, j - i - 1).toInt();
            if (n <= 0) return 0;
            while (parameters.size() < n) parameters << QString();
            out += '$' + QString::number(n);
            return j - i;
        }
        if (c == ':' && i + 1 < s.size() && (s[i + 1].isLetter() || s[i + 1] == '_') &&
            (i == 0 || !isNameChar(s[i - 1]))) {
            qsizetype j = i + 1;
            while (j < s.size() && isNameChar(s[j])) ++j;
            const QString name = s.mid(i, j - i);
            qsizetype k = parameters.indexOf(name);
            if (k < 0) {
                parameters << name;
                k = parameters.size() - 1;
            }
            out += '$' + QString::number(k + 1);
            return j - i;
        }
        return 0;
    });
}

// Every "(" that opens a subquery after FROM gets an alias after its ")".
QString aliasSubqueries(const QString& s) {
    static const QRegularExpression fromParen(QStringLiteral(R"(\bfrom\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<bool> opened;  // per open paren: whether it is a subquery in FROM
    int aliases = 0;
    return rewriteOutsideQuotes(s, [&](qsizetype i, QString& out) -> qsizetype {
        if (s[i] == '(') {
            opened.push_back(fromParen.match(out).hasMatch());
            return 0;
        }
        if (s[i] == ')' && !opened.empty()) {
            const bool subquery = opened.back();
            opened.pop_back();
            if (subquery) {
                out += QStringLiteral(") AS jxc_sub") + QString::number(++aliases);
                return 1;
            }
        }
        return 0;
    });
}

// SQLite's LIKE: A-Z match a-z, and no character escapes another.
QString sqliteLike(const QString& s) {
    static const QRegularExpression like(
        QStringLiteral(R"((\S+)\s+like\s+(\S+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString fold = QStringLiteral(", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");
    QString out = s;
    out.replace(like, "translate(\\1" + fold + " LIKE translate(\\2" + fold + " ESCAPE ''");
    return out;
}

bool hasOrderBy(const QString& s) {
    static const QRegularExpression orderBy(QStringLiteral(R"(\border\s+by\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    bool found = false;
    rewriteOutsideQuotes(s, [&](qsizetype i, QString&) -> qsizetype {
        if (!found && orderBy.match(s, i, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
            found = true;
        return 0;
    });
    return found;
}

QString unquoted(QString name) {
    if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2) {
        name = name.mid(1, name.size() - 2);
        name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return name;
}

}  // namespace

PgStatement toPostgres(const QString& statement) {
    PgStatement out;
    QString s = statement.trimmed();
    while (s.endsWith(';')) s = s.chopped(1).trimmed();

    static const QRegularExpression keyed(
        QStringLiteral(R"(^select\s+rowid\s*,\s*\*\s+from\s+("(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression write(
        QStringLiteral(R"(^(?:insert\s+into|update|delete\s+from)\s+("(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

    if (const auto m = keyed.match(s); m.hasMatch()) {
        if (const schema::Table* t = schema::findTable(unquoted(m.captured(1)))) {
            QStringList columns{QStringLiteral("rowid")};
            for (const schema::Column& c : t->columns) columns << '"' + QString::fromUtf8(c.name) + '"';
            const qsizetype star = s.indexOf('*');
            s = s.left(star) + columns.mid(1).join(QStringLiteral(", ")) + s.mid(star + 1);
        }
        if (!hasOrderBy(s)) s += QStringLiteral(" ORDER BY rowid");
    } else if (const auto w = write.match(s); w.hasMatch()) {
        out.writtenTable = unquoted(w.captured(1));
        s += QStringLiteral(" RETURNING rowid");
    }
    s = aliasSubqueries(s);
    s = numberParameters(s, out.parameters);
    s = sqliteLike(s);
    out.sql = s.toUtf8();
    return out;
}

}  // namespace dialect
