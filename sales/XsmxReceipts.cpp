// The sales detail's 小票号 column: each line's receipt, asked of the books
// for the rows around the one shown, so a million lines cost what is seen.
#include "sales/XsmxUnit.h"

#include "db/rules/ReceiptBook.h"

namespace {
constexpr int kRowsAtOnce = 100;
}

QString TXsmxForm::receiptText(int row) {
    const int codeColumn = ADOQuery1.fieldIndex(QStringLiteral("商品编号"));
    const int dateColumn = ADOQuery1.fieldIndex(QStringLiteral("销售日期"));
    if (codeColumn < 0 || dateColumn < 0) return {};
    // The row's cells first: a row held by its key alone is read by them.
    auto lineAt = [&](int r) {
        receiptbook::SoldLine line;
        line.code = ADOQuery1.cellText(r, codeColumn);
        QTime time;
        ADOQuery1.cellDateTime(r, dateColumn, line.date, time);
        line.key = ADOQuery1.KeyAt(r);
        return line;
    };
    const receiptbook::SoldLine wanted = lineAt(row);
    if (wanted.key <= 0) return {};
    auto known = receipts_.find(wanted.key);
    if (known == receipts_.end()) {
        std::vector<receiptbook::SoldLine> lines{wanted};
        const int end = std::min(ADOQuery1.recordCount(), row + kRowsAtOnce);
        for (int r = row + 1; r < end; ++r) {
            const receiptbook::SoldLine line = lineAt(r);
            if (line.key > 0 && !receipts_.count(line.key)) lines.push_back(line);
        }
        const std::map<qint64, qint64> found = receiptbook::receiptsOf(*ADOConnection1.handle(), lines);
        for (const receiptbook::SoldLine& line : lines) {
            const auto it = found.find(line.key);
            receipts_[line.key] = it == found.end() ? 0 : it->second;
        }
        known = receipts_.find(wanted.key);
    }
    return known->second > 0 ? QString::number(known->second) : QString();
}
