#pragma once
// What a workbook's sheet needs from the rest of the workbook: which entry
// is its first visible worksheet, the date system, each cell style's number
// format, and the shared strings.
#include "db/import/NumberFormat.h"
#include "db/import/SheetLimits.h"
#include "db/import/ZipXml.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sheet {

// The workbook's shared strings in one block of text, so that millions of
// short strings cost little more than their characters.
class SharedStrings {
public:
    void add(const QString& text);
    qsizetype size() const { return qsizetype(ends_.size()); }
    QString at(qsizetype index) const;
    qint64 chars() const { return text_.size(); }

private:
    QString text_;
    std::vector<std::uint32_t> ends_;
};

struct WorkbookParts {
    QString sheetEntry;
    QString sheetName;  // as the workbook's tab shows it
    bool date1904 = false;
    std::vector<NumberFormat> styles;  // the number format by the cell's style index
    SharedStrings strings;
};

// Throws EBadSheet: no workbook, no visible worksheet, a limit passed.
WorkbookParts readWorkbookParts(const ZipArchive& archive, const Limits& limits);

// The text of a string item (<si>, <is>) just started: its <t>, or its
// rich text runs, without phonetic runs.
QString stringItemText(XmlEntry& xml, int maxChars);

}  // namespace sheet
