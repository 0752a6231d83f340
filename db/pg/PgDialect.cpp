#include "db/pg/PgDialect.h"

#include "core/Errors.h"
#include "db/schema/Schema.h"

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
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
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

// `s` with the inside of every 'string' and "quoted name" made x's, each
// character in its place, for patterns that must not look into them.
QString maskStrings(const QString& s) {
    QString out = s;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c != '\'' && c != '"') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == c) {
                if (j + 1 < s.size() && s[j + 1] == c) {
                    out[j] = out[j + 1] = 'x';
                    j += 2;
                    continue;
                }
                break;
            }
            out[j++] = 'x';
        }
        i = j + 1;
    }
    return out;
}

// SQLite's "a IS ?N", equal or both NULL, is the server's IS NOT DISTINCT FROM.
QString nullSafeEquality(const QString& s) {
    static const QRegularExpression is(QStringLiteral(R"(\bIS\s+\?(\d+))"), QRegularExpression::CaseInsensitiveOption);
    const QString masked = maskStrings(s);
    QString out;
    qsizetype from = 0;
    for (auto it = is.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(from, m.capturedStart() - from) + QStringLiteral("IS NOT DISTINCT FROM ?") + m.captured(1);
        from = m.capturedEnd();
    }
    return out + s.mid(from);
}

// SQLite's own bound on a parameter's number.
constexpr int kMostParameters = 32766;

// "?N" -> "$N"; ":name" -> "$k", one k per name, in order of appearance.
QString numberParameters(const QString& s, QStringList& parameters) {
    return rewriteOutsideQuotes(s, [&](qsizetype i, QString& out) -> qsizetype {
        const QChar c = s[i];
        if (c == '?') {
            qsizetype j = i + 1;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            if (j == i + 1) return 0;
            // Numbered as SQLite numbers them: the list below grows to the
            // number, so a number is never trusted beyond that bound.
            const QStringView digits = QStringView(s).mid(i + 1, j - i - 1);
            const int n = digits.size() <= 5 ? digits.toInt() : kMostParameters + 1;
            if (n < 1 || n > kMostParameters)
                throw EDatabaseError("语句的参数编号“?" + digits.left(12).toString() + "”超出范围：只能是 ?1 到 ?" +
                                     QString::number(kMostParameters));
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

// Whether the text from `at` names what comes before it: "AS x" or a bare
// name that is no keyword.
bool aliased(const QString& s, qsizetype at) {
    static const QRegularExpression word(QStringLiteral(R"(^\s*([\p{L}_][\p{L}\p{N}_]*))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QStringList keywords = {"where",  "group",     "order",  "union",  "limit", "having", "join",
                                         "inner",  "left",      "right",  "full",   "cross", "on",     "natural",
                                         "except", "intersect", "window", "offset", "fetch", "for"};
    const auto m = word.match(s.mid(at));
    return m.hasMatch() && !keywords.contains(m.captured(1).toLower());
}

// Every "(" that opens a subquery after FROM or JOIN gets an alias after its ")".
QString aliasSubqueries(const QString& s) {
    static const QRegularExpression fromParen(QStringLiteral(R"(\b(?:from|join)\s*$)"),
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
            if (subquery && !aliased(s, i + 1)) {
                out += QStringLiteral(") AS jxc_sub") + QString::number(++aliases);
                return 1;
            }
        }
        return 0;
    });
}

// SQLite's LIKE: A-Z match a-z, and no character escapes another. Each
// operand is one name, parameter or literal (no blanks, no parentheses).
QString sqliteLike(const QString& s) {
    static const QRegularExpression like(
        QStringLiteral(R"(([^\s()]+)(\s+not)?\s+like\s+([^\s()]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString fold = QStringLiteral(", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");
    const QString masked = maskStrings(s);
    QString out;
    qsizetype from = 0;
    for (auto it = like.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        const auto original = [&](int n) { return s.mid(m.capturedStart(n), m.capturedLength(n)); };
        out += s.mid(from, m.capturedStart() - from) + "translate(" + original(1) + fold + original(2) +
               " LIKE translate(" + original(3) + fold + " ESCAPE ''";
        from = m.capturedEnd();
    }
    return out + s.mid(from);
}

bool hasOrderBy(const QString& s) {
    static const QRegularExpression orderBy(QStringLiteral(R"(\border\s+by\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    bool found = false;
    rewriteOutsideQuotes(s, [&](qsizetype i, QString&) -> qsizetype {
        if (!found &&
            orderBy.match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                .hasMatch())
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
        // The row lock comes last, after the order the rows are read in.
        static const QRegularExpression rowLock(QStringLiteral(R"(\s+for\s+update$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QString lock;
        if (const auto l = rowLock.match(s); l.hasMatch()) {
            lock = QStringLiteral(" FOR UPDATE");
            s.truncate(l.capturedStart());
        }
        if (!hasOrderBy(s)) s += QStringLiteral(" ORDER BY rowid");
        s += lock;
    } else if (const auto w = write.match(s); w.hasMatch()) {
        out.writtenTable = unquoted(w.captured(1));
        s += QStringLiteral(" RETURNING rowid");
    }
    s = aliasSubqueries(s);
    s = nullSafeEquality(s);
    s = numberParameters(s, out.parameters);
    s = sqliteLike(s);
    out.sql = s.toUtf8();
    return out;
}

}  // namespace dialect
