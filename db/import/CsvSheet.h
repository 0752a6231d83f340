#pragma once
// Rows of a CSV text file, read as a stream: the encoding is settled first
// (TextEncoding), the separator from the first record, then records one at
// a time.
#include "db/import/ByteSource.h"
#include "db/import/SheetFile.h"
#include "db/import/SheetLimits.h"

#include <memory>

namespace sheet {

std::unique_ptr<SheetReader> openCsv(std::unique_ptr<ByteSource> source, const Limits& limits);

}  // namespace sheet
