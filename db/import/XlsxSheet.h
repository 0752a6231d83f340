#pragma once
// Rows of a workbook's first worksheet, read as a stream from the zip.
#include "db/import/ByteSource.h"
#include "db/import/SheetFile.h"
#include "db/import/SheetLimits.h"

#include <memory>

namespace sheet {

std::unique_ptr<SheetReader> openXlsx(std::unique_ptr<ByteSource> source, const Limits& limits);

}  // namespace sheet
