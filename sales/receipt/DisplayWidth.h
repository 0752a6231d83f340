#pragma once
// Columns a text takes on a Chinese receipt printer: an ASCII character takes
// one, a combining mark none, and every other character two, since such a
// printer prints whatever has a two-byte code ("×", "：", "（" as well as
// 汉字) in a full-width cell.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace receipt {

int charWidth(char32_t c);
int displayWidth(QStringView text);

// The text cut into pieces of at most `columns` columns each, never inside
// a character; an empty text is one empty piece. Latin words are kept whole
// where they fit on a line of their own.
QStringList wrapToWidth(QStringView text, int columns);

// `text` padded with spaces to `columns` on the left (right-aligned) or right.
QString padLeft(const QString& text, int columns);
QString padRight(const QString& text, int columns);

}  // namespace receipt
