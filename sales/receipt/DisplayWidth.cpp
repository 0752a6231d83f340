/*
 * Measures and cuts text in printer columns. pieces walks the UTF-16 text as code points, joining
 * each valid surrogate pair, and records for each its start and end index and its width from
 * charWidth. displayWidth sums those widths, wrapToWidth fills lines greedily from the same
 * pieces, and the pad functions add spaces up to a column count.
 */
#include "sales/receipt/DisplayWidth.h"

#include <QChar>

namespace receipt {

namespace {

// Characters as code points with the index each starts at.
struct Piece {
    // UTF-16 indices with end exclusive, so a surrogate pair spans two units.
    qsizetype begin;
    qsizetype end;
    int width;
};

QList<Piece> pieces(QStringView text) {
    QList<Piece> out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype begin = i;
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        ++i;
        out.append({begin, i, charWidth(c)});
    }
    return out;
}

}  // namespace

int charWidth(char32_t c) {
    // Control characters take no column.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    const auto cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || c == 0x200B) return 0;
    // Any other code point below 0x80 takes one column and the rest take two: "a" is 1, "×" and
    // "汉" are 2.
    return c < 0x80 ? 1 : 2;
}

int displayWidth(QStringView text) {
    int width = 0;
    for (const Piece& p : pieces(text)) width += p.width;
    return width;
}

// With columns 10, "abc defghij" first fills up to "abc defghi", but the next piece 'j' continues
// a word, so the break moves back to the space and gives "abc" and then "defghij".
QStringList wrapToWidth(QStringView text, int columns) {
    QStringList lines;
    const QList<Piece> all = pieces(text);
    qsizetype start = 0;  // index into all
    while (start < all.size()) {
        int width = 0;
        qsizetype end = start;
        while (end < all.size() && width + all[end].width <= columns) {
            width += all[end].width;
            ++end;
        }
        // With columns 1, "汉" (width 2) fits nowhere, so it takes a line of its own rather than
        // looping forever.
        if (end == start) ++end;  // a character wider than the line still goes somewhere
        // Break a Latin word at the space before it rather than inside it.
        if (end < all.size() && text[all[end].begin] != u' ' && all[end].width == 1) {
            qsizetype space = end;
            while (space > start && text[all[space - 1].begin] != u' ' && all[space - 1].width == 1) --space;
            // The break moves back only when a space or a two-column character comes before the
            // word. A word that runs from the line's start is cut where the columns end.
            if (space > start && (all[space - 1].width == 2 || text[all[space - 1].begin] == u' ')) end = space;
        }
        lines.append(text.mid(all[start].begin, all[end - 1].end - all[start].begin).toString().trimmed());
        start = end;
        while (start < all.size() && text[all[start].begin] == u' ') ++start;
    }
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

QString padLeft(const QString& text, int columns) {
    // Text already at or over the width comes back unchanged, never cut.
    const int gap = columns - displayWidth(text);
    return gap > 0 ? QString(gap, u' ') + text : text;
}

QString padRight(const QString& text, int columns) {
    const int gap = columns - displayWidth(text);
    return gap > 0 ? text + QString(gap, u' ') : text;
}

}  // namespace receipt
