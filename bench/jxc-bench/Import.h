#pragma once
// 数据导入 of a workbook of 100,000 products, as the command reads and writes
// it, beside its floor: the same rows inserted by a bare prepared statement
// in one transaction (on a store file; a server has none).
#include "bench/jxc-bench/Operations.h"

namespace bench {

inline constexpr int kImportRows = 100000;

// Writes the workbook beside `store` once, as a spreadsheet program would:
// texts, numbers, purchase dates as dates.
Operation importProducts(const QString& store);

}  // namespace bench
