#include "db/pg/PgUri.h"

#include "db/pg/PgConnection.h"

#include <QRegularExpression>
#include <QStringList>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace pg {

namespace {

// One "key = value" of libpq's settings text, as its own parser reads it:
// a value is quoted with ' or runs to the next blank, and \ escapes.
struct Setting {
    qsizetype from, to;  // the whole setting in the text
    QString key, value;
};

// The settings of a key=value text; false when it is malformed.
bool parseSettings(const QString& s, std::vector<Setting>& out) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace()) ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= n) return true;
        Setting setting{i, i, {}, {}};
        while (i < n && !s[i].isSpace() && s[i] != '=') setting.key += s[i++];
        skipBlanks();
        if (setting.key.isEmpty() || i >= n || s[i] != '=') return false;
        ++i;
        skipBlanks();
        const bool quoted = i < n && s[i] == '\'';
        if (quoted) ++i;
        for (;;) {
            if (i >= n) {
                if (quoted) return false;
                break;
            }
            if (s[i] == '\\' && i + 1 < n) {
                setting.value += s[i + 1];
                i += 2;
                continue;
            }
            if (quoted ? s[i] == '\'' : s[i].isSpace()) {
                if (quoted) ++i;
                break;
            }
            setting.value += s[i++];
        }
        setting.to = i;
        out.push_back(std::move(setting));
    }
}

// Where the user part of a URI ends ('@'), or -1 when it has none. libpq
// looks for an '@' before the first '/'; a password holding a '/' is meant
// as one all the same and must not be shown, so any '@' before the query counts.
qsizetype userPartEnd(const QString& uri, qsizetype start) {
    for (qsizetype i = start; i < uri.size(); ++i) {
        if (uri[i] == '@') return i;
        if (uri[i] == '?') return -1;
    }
    return -1;
}

// "password" however it is spelt: in any case, with blanks around it, and in
// a URI percent-encoded ("pass%77ord"), as libpq decodes it.
bool isPasswordKey(const QString& key, bool inUri) {
    const QString k = inUri ? QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8())) : key;
    return k.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

QString uriWithoutPassword(const QString& uri) {
    QString out = uri;
    const qsizetype start = out.indexOf(QStringLiteral("://")) + 3;
    if (const qsizetype at = userPartEnd(out, start); at >= 0) {
        const qsizetype colon = out.indexOf(':', start);
        if (colon >= 0 && colon < at) out.remove(colon, at - colon);
    }
    const qsizetype query = out.indexOf('?');
    if (query < 0) return out;
    QStringList kept;
    for (const QString& param : out.mid(query + 1).split('&')) {
        if (!isPasswordKey(param.section('=', 0, 0), true)) kept << param;
    }
    out.truncate(query);
    if (!kept.isEmpty()) out += '?' + kept.join('&');
    return out;
}

const QRegularExpression& uriPassword() {
    static const QRegularExpression re(QStringLiteral("(postgres(?:ql)?://[^\\s:/@]*):[^\\s@]*@"));
    return re;
}

const QRegularExpression& settingPassword() {
    // A value followed by another "=" takes what follows too: in
    // "password= password='x'" or "password=a=b" no part of it is left. A
    // quoted value ends before another "password =", so that a stray quote
    // cannot swallow the next setting's keyword and leave its value.
    static const QRegularExpression re(
        QStringLiteral("password(?:\\s*=\\s*(?:'(?:(?!password\\s*=)(?:[^'\\\\]|\\\\.))*'?|[^\\s&=]*))+&?"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The password a connection text carries, as written in it and as meant.
QStringList passwordsOf(const QString& uri) {
    QStringList found;
    if (isServerUri(uri)) {
        const qsizetype start = uri.indexOf(QStringLiteral("://")) + 3;
        if (const qsizetype at = userPartEnd(uri, start); at >= 0) {
            const qsizetype colon = uri.indexOf(':', start);
            if (colon >= 0 && colon < at) found << uri.mid(colon + 1, at - colon - 1);
        }
        if (const qsizetype query = uri.indexOf('?'); query >= 0)
            for (const QString& param : uri.mid(query + 1).split('&'))
                if (isPasswordKey(param.section('=', 0, 0), true)) found << param.section('=', 1);
        for (qsizetype i = 0, n = found.size(); i < n; ++i)
            found << QString::fromUtf8(QByteArray::fromPercentEncoding(found[i].toUtf8()));
    } else {
        std::vector<Setting> settings;
        parseSettings(uri, settings);
        for (const Setting& s : settings)
            if (isPasswordKey(s.key, false)) found << s.value;
    }
    found.removeAll(QString());
    found.removeDuplicates();
    return found;
}

}  // namespace

bool isServerUri(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

bool isConnectionText(const QString& text) {
    if (isServerUri(text)) return true;
    std::vector<Setting> settings;
    return text.contains('=') && parseSettings(text, settings) && !settings.empty();
}

QString withoutPassword(const QString& uri) {
    if (isServerUri(uri)) return uriWithoutPassword(uri);
    std::vector<Setting> settings;
    if (!parseSettings(uri, settings)) return scrubPasswords(uri);
    QString out = uri;
    for (auto s = settings.rbegin(); s != settings.rend(); ++s) {
        if (!isPasswordKey(s->key, false)) continue;
        qsizetype to = s->to;
        while (to < out.size() && out[to].isSpace()) ++to;
        out.remove(s->from, to - s->from);
    }
    // A URI given as the database name is a connection text of its own.
    return scrubPasswords(out.trimmed());
}

QString shownUri(const QString& uri) { return elided(withoutPassword(uri)); }

QString elided(const QString& text, qsizetype most) {
    if (text.size() <= most) return text;
    qsizetype tail = most / 3;
    qsizetype head = most - tail - 1;
    // Never between the two halves of a character outside the BMP.
    if (head > 0 && text[head - 1].isHighSurrogate() && text[head].isLowSurrogate()) --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate() && text[text.size() - tail - 1].isHighSurrogate()) --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString elideLongWords(const QString& text, qsizetype most) {
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QString out;
    qsizetype done = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() <= most) continue;
        out += text.mid(done, m.capturedStart() - done) + elided(m.captured(), most);
        done = m.capturedEnd();
    }
    return out + text.mid(done);
}

QString uriFault(const QString& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (options) {
        PQconninfoFree(options);
        return {};
    }
    const QString why =
        elideLongWords(scrubPasswords(QString::fromUtf8(error ? error : "out of memory").simplified(), uri));
    PQfreemem(error);
    return why;
}

bool hasPassword(const QString& uri) {
    if (isServerUri(uri)) return uriWithoutPassword(uri) != uri;
    std::vector<Setting> settings;
    if (!parseSettings(uri, settings)) return scrubPasswords(uri) != uri;
    for (const Setting& s : settings)
        if (isPasswordKey(s.key, false) || (isServerUri(s.value) && hasPassword(s.value))) return true;
    return false;
}

namespace {

// A half of a surrogate pair standing alone (a text cut inside a pair, bytes
// that were no UTF-8) made U+FFFD: the expressions below match nothing in a
// text that is not valid UTF-16, and would let a password through.
QString wholeCharacters(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool pair = out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate();
        if (pair) ++i;
        else if (out[i].isSurrogate()) out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

}  // namespace

QString scrubPasswords(const QString& message, const QString& uri) {
    QString out = wholeCharacters(message);
    if (!uri.isEmpty()) {
        out.replace(uri, withoutPassword(uri));
        for (const QString& password : passwordsOf(uri)) out.replace(password, QStringLiteral("***"));
    }
    out.replace(uriPassword(), QStringLiteral("\\1@"));
    // What one pass leaves may join into a setting again; every pass that
    // changes the text shortens it, so this ends.
    for (QString before; before != out;) {
        before = out;
        out.replace(settingPassword(), QString());
    }
    return out;
}

std::optional<std::map<QByteArray, QByteArray>> conninfoSettings(const QByteArray& conninfo) {
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), nullptr);
    if (!options) return std::nullopt;
    std::map<QByteArray, QByteArray> settings;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) settings[o->keyword] = o->val;
    PQconninfoFree(options);
    return settings;
}

QString loginRole(const QString& uri) {
    QString role;
    if (const auto settings = conninfoSettings(uri.toUtf8()))
        if (auto it = settings->find("user"); it != settings->end()) role = QString::fromUtf8(it->second);
    if (role.isEmpty()) role = qEnvironmentVariable("PGUSER");
    if (const passwd* pw = role.isEmpty() ? ::getpwuid(::geteuid()) : nullptr)
        role = QString::fromLocal8Bit(pw->pw_name);
    return role;
}

}  // namespace pg
