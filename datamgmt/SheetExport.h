#pragma once
// The spreadsheet export of a window's query: every record, every field in
// the query's order, under a header row of the field names.
#include "core/Errors.h"
#include "platform/Spreadsheet.h"

class DataSetView;
class QWidget;
class TADOQuery;

namespace platform {
class FileDialog;
}

#include <functional>

// Told how far the export is, 0 to 1; false stops it (EExportStopped).
using ExportProgress = std::function<bool(double)>;

class EExportStopped : public EJxcError {
public:
    EExportStopped() : EJxcError(QStringLiteral("已取消导出，没有写入文件")) {}
};

// Writes the rows of `data` by position from its snapshot (the grid is not
// moved); more records than one worksheet holds go on in further worksheets,
// each with the header row. Throws EInOutError; a stopped export leaves no
// file behind.
void writeSpreadsheet(const DataSetView& data, const QString& fileName,
                      int rowsPerSheet = platform::SpreadsheetWriter::kRowsPerSheet,
                      const ExportProgress& progress = {});

// The command: asks for a name in `dialog`, writes that name with ".xls"
// appended, leaves the query on its last record and says so. A long export
// shows its progress with 取消, which leaves no file and the query as it was.
void exportQuery(QWidget* owner, platform::FileDialog& dialog, TADOQuery& query);
