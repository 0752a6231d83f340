/*
 * Decides a text file's encoding in one pass, before any of it is decoded. scanEncoding looks for
 * a BOM in the first three bytes and hands UTF-16 to scanUtf16. Otherwise it feeds every byte
 * after a UTF-8 BOM to Utf8Check and Gb18030Check at once, each keeping a partial sequence across
 * chunk boundaries. A candidate is dropped at its first bad byte, and the scan ends early only on
 * a zero byte or once both are dropped. UTF-8 is preferred when both hold, and a file holding only
 * blanks is refused as empty.
 */
#include "db/import/TextEncoding.h"

#include "db/import/SheetFile.h"

namespace sheet {

namespace {

// Validates UTF-8 across chunk boundaries: no overlong forms, no
// surrogates, nothing past U+10FFFF.
class Utf8Check {
public:
    // need_ counts the continuation bytes still owed, and low_/high_ bound the next one. After the
    // first continuation the range widens back to 80–BF. For example, after lead ED the next byte
    // must be 80–9F, so ED A0 80 fails at A0.
    bool feed(unsigned char b) {
        if (need_ > 0) {
            if (b < low_ || b > high_) return false;
            low_ = 0x80;
            high_ = 0xBF;
            --need_;
            return true;
        }
        if (b < 0x80) return true;
        low_ = 0x80;
        high_ = 0xBF;
        // Leads 80–C1 and F5–FF fall to the final else and are refused, including a continuation
        // byte found where a lead was expected.
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            if (b == 0xE0) low_ = 0xA0;
            if (b == 0xED) high_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            if (b == 0xF0) low_ = 0x90;
            if (b == 0xF4) high_ = 0x8F;
        } else {
            return false;
        }
        return true;
    }
    // A text ending inside a sequence leaves need_ above zero, so it is not taken as UTF-8.
    bool complete() const { return need_ == 0; }

private:
    int need_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
};

// The shape of GB18030: one byte below 0x80, two bytes (lead 81–FE, trail
// 40–7E or 80–FE), or four (81–FE, 30–39, 81–FE, 30–39).
class Gb18030Check {
public:
    // state_ 0 expects a lead, 1 the second byte, and 2 and 3 the third and fourth bytes of the
    // four-byte form. A second byte of 30–39 is what selects that form: 81 30 81 30 goes through
    // states 1, 2, 3 and back to 0.
    bool feed(unsigned char b) {
        switch (state_) {
            case 0:
                if (b < 0x80) return true;
                if (b == 0x80 || b == 0xFF) return false;
                state_ = 1;
                return true;
            case 1:
                if (b >= 0x30 && b <= 0x39) {
                    state_ = 2;
                    return true;
                }
                state_ = 0;
                return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
            case 2:
                state_ = 3;
                return b >= 0x81 && b <= 0xFE;
            default:
                state_ = 0;
                return b >= 0x30 && b <= 0x39;
        }
    }
    bool complete() const { return state_ == 0; }

private:
    int state_ = 0;
};

bool isBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f' || b == '\v'; }

[[noreturn]] void emptyFile() { throw EBadSheet(QStringLiteral("文件是空的")); }

// Decodes the whole text once to find decoding errors and NUL characters, starting after the BOM.
// It keeps only whether any non-blank text appeared, not the text itself.
TextEncoding scanUtf16(ByteSource& source, TextEncoding encoding) {
    QStringDecoder decoder = encoding.decoder();
    ChunkReader chunks(source, encoding.bomBytes);
    bool blank = true;
    for (QByteArray chunk = chunks.next(); !chunk.isEmpty(); chunk = chunks.next()) {
        const QString text = decoder.decode(chunk);
        if (decoder.hasError() || text.contains(QChar(0))) notText();
        if (blank) blank = text.trimmed().isEmpty();
    }
    // An odd byte at the end or a lone high surrogate is held back, not flagged.
    if (!QString(decoder.decode(QByteArray())).isEmpty() || decoder.hasError()) notText();
    // The bytes after the two-byte BOM must be even in number. A 7-byte file leaves 5 and is
    // refused.
    if ((source.size() - encoding.bomBytes) % 2 != 0) notText();
    if (blank) emptyFile();
    return encoding;
}

}  // namespace

void notText() {
    throw EBadSheet(QStringLiteral(
        "这个文件既不是 Excel 工作簿（.xlsx），也不是 CSV 文本文件。旧的 .xls 工作簿请先在 Excel 或 WPS 里另存为 .xlsx"));
}

// Utf8 falls through to the return after the switch, so every path yields a decoder.
QStringDecoder TextEncoding::decoder() const {
    switch (kind) {
        case Kind::Utf16LE:
            return QStringDecoder(QStringConverter::Utf16LE);
        case Kind::Utf16BE:
            return QStringDecoder(QStringConverter::Utf16BE);
        case Kind::Gb18030:
            return QStringDecoder("GB18030");
        case Kind::Utf8:
            break;
    }
    return QStringDecoder(QStringConverter::Utf8);
}

TextEncoding scanEncoding(ByteSource& source) {
    // head stays zeroed where the file is shorter, and byte() gives -1 past what was read, so a
    // one-byte file cannot match a BOM.
    char head[3] = {};
    const qsizetype got = source.read(0, head, 3);
    const auto byte = [&](int i) { return i < got ? static_cast<unsigned char>(head[i]) : -1; };
    if (byte(0) == 0xFF && byte(1) == 0xFE) return scanUtf16(source, {TextEncoding::Kind::Utf16LE, 2});
    if (byte(0) == 0xFE && byte(1) == 0xFF) return scanUtf16(source, {TextEncoding::Kind::Utf16BE, 2});
    // Only a UTF-8 BOM is skipped for the byte scan. The result carries its length as bomBytes, so
    // the decoder starts after it.
    const int bom = byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;

    Utf8Check utf8;
    Gb18030Check gb;
    bool isUtf8 = true, isGb = true, blank = true;
    ChunkReader chunks(source, bom);
    for (QByteArray chunk = chunks.next(); !chunk.isEmpty(); chunk = chunks.next()) {
        for (const char c : chunk) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0) notText();
            if (blank && !isBlank(b)) blank = false;
            if (isUtf8 && !utf8.feed(b)) isUtf8 = false;
            if (isGb && !gb.feed(b)) isGb = false;
        }
        // Checked once per chunk, so a file that is neither encoding is refused without reading
        // the rest of it.
        if (!isUtf8 && !isGb) notText();
    }
    if (blank) emptyFile();
    // The flag must hold and the checker must sit between sequences. A file ending in E4 B8 is
    // incomplete UTF-8, but it is a whole GB18030 pair and is taken as GB18030 when there is no
    // BOM.
    if (isUtf8 && utf8.complete()) return {TextEncoding::Kind::Utf8, bom};
    // A BOM says UTF-8 whatever follows: such a file is damaged, not GB18030.
    if (bom == 0 && isGb && gb.complete()) return {TextEncoding::Kind::Gb18030, 0};
    notText();
}

}  // namespace sheet
