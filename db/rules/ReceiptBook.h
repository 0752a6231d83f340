#pragma once
// Receipts (小票) kept in the books: a receipt is a document, so it keeps
// each line as it was printed, and a reprint prints the same lines even
// after the sales line was corrected or deleted. A receipt's number is its
// row key: unique and increasing across the tills of one server.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class Store;

namespace receiptbook {

// A sales line as this till sold it: its key, and what tells it from a
// later line that was given the same key.
struct SoldLine {
    qint64 key = 0;
    QString code;
    QDate date;
};

struct KeptLine {
    qint64 lineKey = 0;
    QString code, name;
    std::optional<double> price, quantity, amount;
};

struct KeptReceipt {
    qint64 number = 0;
    QDateTime time;
    QString till;
    int printed = 0;  // how many times it was printed; 0: not yet
    std::vector<KeptLine> lines;
};

// Makes a receipt of `lines` for `till` at `time`, each line as the books
// hold it now (one that is gone, or whose key another sale took, is left
// out), in one transaction. Its number; 0, and nothing written, when no
// line is left. Throws EDatabaseError.
qint64 makeReceipt(const std::shared_ptr<Store>& store, const QString& till, const QDateTime& time,
                   const std::vector<SoldLine>& lines);

// The receipt numbered `number` as it was made; none when there is none.
std::optional<KeptReceipt> readReceipt(Store& store, qint64 number);

// `till`'s receipts never printed, oldest first.
std::vector<qint64> unprintedReceipts(Store& store, const QString& till);

// `number` was printed once more.
void markPrinted(const std::shared_ptr<Store>& store, qint64 number);

// A new sales line was given `key`. A file gives the key of a deleted last
// line to the next sale: a receipt's line that names the key came from the
// deleted line, and names it no longer. How many receipt lines did.
qint64 keyTaken(const std::shared_ptr<Store>& store, qint64 key);

// The receipt the sales line `line` is on; 0 when it is on none.
qint64 receiptOf(Store& store, const SoldLine& line);

// The receipts of the lines with `keys` (what the sales detail shows), by
// line key; a line on none, or whose key a later sale took, is not named.
// `code` and `date` of each key as the window holds the line.
std::map<qint64, qint64> receiptsOf(Store& store, const std::vector<SoldLine>& lines);

}  // namespace receiptbook
