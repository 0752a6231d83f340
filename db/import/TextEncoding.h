#pragma once
// Which encoding a text file brought in is written in, decided by one pass
// over all of its bytes before any is taken as text.
#include "db/import/ByteSource.h"

#include <QStringDecoder>

namespace sheet {

struct TextEncoding {
    enum class Kind { Utf8, Utf16LE, Utf16BE, Gb18030 };
    Kind kind = Kind::Utf8;
    int bomBytes = 0;  // where the text begins
    QStringDecoder decoder() const;
};

// UTF-8 (with or without a BOM), UTF-16 with a BOM, else GB18030. Throws
// EBadSheet for an empty text and for bytes that are none of these.
TextEncoding scanEncoding(ByteSource& source);

[[noreturn]] void notText();

}  // namespace sheet
