#include "db/import/SheetFile.h"

namespace sheet {

std::unique_ptr<SheetReader> openSheet(const QString&) { throw EBadSheet(QStringLiteral("尚不能读取表格文件")); }
std::unique_ptr<SheetReader> openSheetBytes(const QByteArray&) { throw EBadSheet(QStringLiteral("尚不能读取表格文件")); }

}  // namespace sheet
