#pragma once
// The spreadsheet an export floor writes: one sheet in constant memory,
// every value as text, as the program's export writes its file.
#include <QByteArray>
#include <xlsxwriter.h>

namespace bench {

class FloorSheet {
public:
    explicit FloorSheet(const QByteArray& file) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(file.constData(), &options);
        sheet_ = workbook_add_worksheet(book_, nullptr);
    }
    ~FloorSheet() { workbook_close(book_); }
    FloorSheet(const FloorSheet&) = delete;
    FloorSheet& operator=(const FloorSheet&) = delete;

    // Row 0 holds the column names; constant memory wants rows in order.
    void write(lxw_row_t row, int column, const char* text) {
        worksheet_write_string(sheet_, row, lxw_col_t(column), text, nullptr);
    }

private:
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
};

}  // namespace bench
