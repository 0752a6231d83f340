#pragma once
// The till's receipts: the sales made since its last receipt, made into
// one receipt kept in the books and printed by 打印小票 (or after every
// sale, when the settings say so), and a line's receipt printed again.
// Printing never costs a sale: a sale is saved before any of this runs,
// and a receipt that did not print stays unprinted until it is.
#include "db/rules/ReceiptBook.h"
#include "sales/receipt/Receipt.h"
#include "sales/receipt/ReceiptSettings.h"

#include <QString>

#include <functional>

#include <vector>

class QWidget;
class TADOConnection;

class TReceiptDesk {
public:
    // `receiptsChanged`: a receipt now holds lines it did not (the sales
    // detail asks for the numbers it shows again).
    TReceiptDesk(TADOConnection& connection, std::function<void()> receiptsChanged)
        : connection_(connection), receiptsChanged_(std::move(receiptsChanged)) {}

    // A sale was saved: its line goes on the next receipt, which prints at
    // once when the settings print after every sale. No settings: nothing.
    void sold(QWidget* owner, const receiptbook::SoldLine& line);
    // 打印小票: the sales since the last receipt as one receipt, and any of
    // this till's receipts that did not print before.
    void printPending(QWidget* owner);
    // 补打小票: the receipt of `line` as it was printed, marked 补打.
    void reprint(QWidget* owner, const receiptbook::SoldLine& line);

    // The lines waiting for the next receipt. They are also kept in a file
    // beside receipt.ini, so a program closed or killed before 打印小票
    // prints them after its restart.
    const std::vector<receiptbook::SoldLine>& pending();
    static QString pendingPath();
    // The name this till's receipts carry: the settings', else the machine's.
    static QString tillName(const receipt::Settings& s);
    // A kept receipt as it prints with `s`'s shop texts.
    static receipt::Receipt printable(const receiptbook::KeptReceipt& kept, const receipt::Settings& s);

private:
    // The settings, or none after telling the cashier what is missing.
    bool readSettings(QWidget* owner, receipt::Settings& s) const;
    // Prints `number`; false after telling why not.
    bool print(QWidget* owner, const receipt::Settings& s, qint64 number, bool reprint);

    void keepPending() const;

    TADOConnection& connection_;
    std::function<void()> receiptsChanged_;
    std::vector<receiptbook::SoldLine> pending_;
    bool pendingRead_ = false;
};

extern TReceiptDesk* ReceiptDesk;
