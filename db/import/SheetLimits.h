#pragma once
// How much of a file the reader follows before it refuses it: a zip bomb, a
// table past Excel's own size, or XML nested without end. The defaults are
// the reader's; tests lower them to reach a limit with a small file.
#include "db/import/SheetFile.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace sheet {

struct Limits {
    // Bytes actually unpacked from any one entry of a workbook.
    std::int64_t entryBytes = std::int64_t(512) << 20;
    // Bytes fed to the XML reader without it yielding one token: it keeps a
    // token's text whole, so this bounds what it holds.
    std::int64_t tokenBytes = std::int64_t(4) << 20;
    std::int64_t sharedChars = std::int64_t(64) << 20;
    std::int64_t sharedStrings = std::int64_t(4) << 20;
    int cellChars = 32767;  // Excel's own limit for a cell
    int rows = 1048576;
    int columns = 16384;
    int xmlDepth = 64;
    int csvFields = 16384;
};

std::unique_ptr<SheetReader> openSheetBytes(const QByteArray& data, const Limits& limits);

}  // namespace sheet
