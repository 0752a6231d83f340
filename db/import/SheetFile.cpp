/*
 * Opens a sheet reader from a file path or from bytes in memory. An empty source is refused first,
 * then the content chooses the workbook reader or the CSV reader. The forms without Limits use the
 * defaults, and tests pass smaller ones.
 */
#include "db/import/SheetFile.h"

#include "db/import/ByteSource.h"
#include "db/import/CsvSheet.h"
#include "db/import/SheetLimits.h"
#include "db/import/XlsxSheet.h"
#include "db/import/ZipXml.h"

namespace sheet {

namespace {

// By content, not by name: a zip is a workbook, anything else CSV text.
std::unique_ptr<SheetReader> openSource(std::unique_ptr<ByteSource> source, const Limits& limits) {
    // An empty source is refused here, before either reader sees it.
    if (source->size() == 0) throw EBadSheet(QStringLiteral("文件是空的"));
    if (looksLikeZip(*source)) return openXlsx(std::move(source), limits);
    return openCsv(std::move(source), limits);
}

}  // namespace

std::unique_ptr<SheetReader> openSheet(const QString& path) { return openSource(fileSource(path), Limits{}); }

std::unique_ptr<SheetReader> openSheetBytes(const QByteArray& data) { return openSheetBytes(data, Limits{}); }

std::unique_ptr<SheetReader> openSheetBytes(const QByteArray& data, const Limits& limits) {
    return openSource(memorySource(data), limits);
}

}  // namespace sheet
