/*
 * Finds comparisons between a day, month or year call and a string literal or parameter, and wraps
 * the text operand so it is compared as a number and checked by number_check. The statement is
 * first split into tokens, each kept as a range of the original string. The rewriter then only
 * records text to add before and after tokens and rebuilds the statement, so no token is moved or
 * changed.
 */
#include "db/access/NumberComparison.h"

#include <vector>

namespace dialect {

namespace {

// Space covers white space and comments. Word covers names and double-quoted identifiers. Other is
// any single character or a two-character operator.
enum class Kind { Space, Literal, Parameter, Word, Other };

struct Token {
    Kind kind;
    qsizetype from, to;  // [from, to) in the statement
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Quoted runs end at their closing quote; a doubled quote stays inside.
qsizetype quotedEnd(const QString& s, qsizetype i) {
    const QChar q = s[i];
    const qsizetype n = s.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (s[j] != q) continue;
        if (j + 1 < n && s[j + 1] == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    // An unclosed quote runs to the end of the statement.
    return n;
}

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        Kind kind = Kind::Other;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace()) ++j;
            kind = Kind::Space;
        } else if (c == '-' && j < n && s[j] == '-') {
            while (j < n && s[j] != '\n') ++j;
            kind = Kind::Space;
        } else if (c == '/' && j < n && s[j] == '*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), j + 1);
            j = end < 0 ? n : end + 2;
            kind = Kind::Space;
        } else if (c == '\'') {
            j = quotedEnd(s, i);
            kind = Kind::Literal;
        } else if (c == '"') {
            j = quotedEnd(s, i);
            kind = Kind::Word;
        } else if ((c == ':' || c == '@' || c == '$' || c == '?') && j < n && isWordChar(s[j])) {
            while (j < n && isWordChar(s[j])) ++j;
            kind = Kind::Parameter;
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(s[j])) ++j;
            kind = Kind::Word;
        } else if ((c == '<' && j < n && (s[j] == '>' || s[j] == '=')) ||
                   ((c == '>' || c == '!' || c == '=' || c == '|') && j < n && (s[j] == '=' || s[j] == '|'))) {
            ++j;  // a two-character operator
        }
        out.push_back({kind, i, j});
        i = j;
    }
    return out;
}

class Tokens {
public:
    // Holds a reference to s, so the string must outlive the Tokens; comparedAsNumbers keeps both
    // in the same scope.
    Tokens(const QString& s) : s_(s), t_(tokenize(s)) {}
    int size() const { return int(t_.size()); }
    const Token& operator[](int i) const { return t_[size_t(i)]; }
    QStringView text(int i) const {
        return QStringView(s_).mid(t_[size_t(i)].from, t_[size_t(i)].to - t_[size_t(i)].from);
    }
    // Out-of-range indexes, such as the -1 or size() that next and previous return, simply match
    // nothing.
    bool is(int i, const char* op) const { return i >= 0 && i < size() && text(i) == QLatin1String(op); }

    // The neighbouring token that is not white space, or -1 / size().
    int next(int i) const {
        do ++i;
        while (i < size() && t_[size_t(i)].kind == Kind::Space);
        return i;
    }
    int previous(int i) const {
        do --i;
        while (i >= 0 && t_[size_t(i)].kind == Kind::Space);
        return i;
    }

    bool isComparison(int i) const {
        for (const char* op : {"=", "==", "<>", "!=", "<", "<=", ">", ">="})
            if (is(i, op)) return true;
        return false;
    }
    bool isTextOperand(int i) const {
        return i >= 0 && i < size() && (t_[size_t(i)].kind == Kind::Literal || t_[size_t(i)].kind == Kind::Parameter);
    }
    // An operator that binds tighter than a comparison: the text is then not
    // the whole operand.
    bool bindsTighter(int i) const {
        for (const char* op : {"||", "+", "-", "*", "/", "%", "&", "|", "<<", ">>", "."})
            if (is(i, op)) return true;
        return false;
    }

    // The closing parenthesis of a day/month/year call starting at `i`, or -1.
    int datePartCallEnd(int i) const {
        // A call right after a tighter-binding operator, as in x + day(d), is only part of an
        // operand and is skipped.
        if (t_[size_t(i)].kind != Kind::Word || bindsTighter(previous(i))) return -1;
        const QStringView name = text(i);
        bool datePart = false;
        for (const char* f : {"day", "month", "year"})
            datePart = datePart || name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0;
        const int open = next(i);
        if (!datePart || !is(open, "(")) return -1;
        // Nested parentheses are counted, so day(iif(a,b,c)) closes at its own ')'; an unbalanced
        // call gives -1.
        int depth = 0;
        for (int j = open; j < size(); ++j) {
            if (is(j, "(")) ++depth;
            else if (is(j, ")") && --depth == 0) return j;
        }
        return -1;
    }

private:
    const QString& s_;
    std::vector<Token> t_;
};

}  // namespace

QString comparedAsNumbers(const QString& s) {
    const Tokens t(s);
    // Text put before and after each token.
    std::vector<QString> before(size_t(t.size())), after(size_t(t.size()));
    // from and to are the first and last tokens of the comparison, and the operand's text is
    // repeated inside number_check. For example, day(d) = '5' becomes (day(d) =
    // compared_number('5') and number_check('5')).
    auto compare = [&](int from, int to, int operand) {
        const QString text = t.text(operand).toString();
        // The check depends on no row, so SQLite makes it before it reads
        // any: a text that is no number is refused on an empty table too.
        before[size_t(from)] += '(';
        before[size_t(operand)] += QStringLiteral("compared_number(");
        after[size_t(operand)] += ')';
        after[size_t(to)] += " and number_check(" + text + "))";
    };
    for (int i = 0; i < t.size(); ++i) {
        const int end = t.datePartCallEnd(i);
        if (end < 0) continue;
        const int op = t.next(end), right = t.next(op);
        // The right-hand operand must not be followed by a tighter operator, so day(d) = '5' || x
        // is left alone.
        if (t.isComparison(op) && t.isTextOperand(right) && !t.bindsTighter(t.next(right))) compare(i, right, right);
        const int opBefore = t.previous(i), left = t.previous(opBefore);
        // The left-hand case wraps from the operand to the call's ')', e.g. '5' = month(d).
        if (t.isComparison(opBefore) && t.isTextOperand(left) && !t.bindsTighter(t.previous(left)))
            compare(left, end, left);
    }
    QString out;
    out.reserve(s.size() + 64);
    // Added text is joined around each token in the order it was recorded, so a token wrapped
    // twice keeps both wrappings nested as recorded.
    for (int i = 0; i < t.size(); ++i) out += before[size_t(i)] + t.text(i).toString() + after[size_t(i)];
    return out;
}

}  // namespace dialect
