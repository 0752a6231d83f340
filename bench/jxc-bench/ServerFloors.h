#pragma once
// The floors of a server store: a bare libpq read, each statement's rows
// streamed one by one (single-row mode, as the program reads them) and every
// column of every row fetched as text.
#include <QString>
#include <QStringList>

namespace bench {

// Runs each statement once on a fresh connection to `uri` (opened before the
// clock starts), touching every value of every row.
double serverFloorReadMs(const QString& uri, const QStringList& statements);

// The same read of every sales line, each value handed as text to a new
// spreadsheet file at `xlsxPath`, which is removed again.
double serverFloorExportMs(const QString& uri, const QString& xlsxPath);

}  // namespace bench
