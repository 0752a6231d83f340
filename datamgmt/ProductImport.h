#pragma once
// 数据导入: products from a spreadsheet or CSV file, shown before they are
// written, into the books the main window works on.
class QWidget;
class TADOConnection;

namespace platform {
class FileDialog;
}

// Asks for a file in `dialog`, reads it and shows what it would bring in;
// true when products were written (the caller reads its grid again). A
// file that cannot be read is said so, and nothing is written.
bool importSheet(QWidget* owner, platform::FileDialog& dialog, TADOConnection& connection);
