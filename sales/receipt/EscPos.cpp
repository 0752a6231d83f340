#include "sales/receipt/EscPos.h"

#include <QStringEncoder>

#include <initializer_list>

namespace receipt {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;

QByteArray cmd(std::initializer_list<char> bytes) { return QByteArray(bytes.begin(), qsizetype(bytes.size())); }

QByteArray encoded(const QString& text, Encoding encoding) {
    if (encoding == Encoding::Utf8) return text.toUtf8();
    QStringEncoder gb18030("GB18030");
    return gb18030.encode(text);
}

QString withoutTrailingSpaces(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    return text.left(end);
}

}  // namespace

QByteArray escPos(const QList<Row>& rows, const PrintOptions& options) {
    QByteArray out;
    out += cmd({ESC, '@'});  // a printer left in any mode starts clean
    // Chinese printers read two-byte GB codes only in Chinese character mode;
    // for UTF-8 the mode must be off, or its bytes print as GB characters.
    out += options.encoding == Encoding::Gb18030 ? cmd({FS, '&'}) : cmd({FS, '.'});
    bool big = false;
    for (const Row& row : rows) {
        if (row.title != big) {
            out += cmd({GS, '!', row.title ? char(0x11) : char(0x00)});
            big = row.title;
        }
        out += encoded(withoutTrailingSpaces(row.text), options.encoding);
        out += '\n';
    }
    if (big) out += cmd({GS, '!', char(0x00)});
    if (options.drawer) out += cmd({ESC, 'p', char(0x00), char(0x19), char(0xFA)});
    // Feed the last row past the cutter, then cut; without a cutter, feed so
    // the paper can be torn below the footer.
    if (options.cut) out += cmd({GS, 'V', char(0x42), char(0x00)});
    else out += cmd({ESC, 'd', char(0x04)});
    return out;
}

}  // namespace receipt
