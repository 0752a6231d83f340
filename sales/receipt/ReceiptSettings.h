#pragma once
// Where a till's receipts go and what they say, from receipt.ini beside the
// books: a plain INI file a shop can also write by hand. Each till has its own.
#include "sales/receipt/EscPos.h"
#include "sales/receipt/ReceiptLayout.h"

#include <QString>

namespace receipt {

enum class PrinterKind { None, Device, Network, Queue, System, Pdf, Screen };

struct Settings {
    PrinterKind kind = PrinterKind::None;  // no file: no printer
    QString device;                        // kind=device: /dev/usb/lp0
    QString host;                          // kind=network: address=host:port
    quint16 port = 9100;
    QString queue;  // kind=queue (or system: a printer's name)
    QString pdf;    // kind=pdf: the file written
    Paper paper = Paper::mm58;
    PrintOptions print;      // encoding, cut, drawer
    bool autoPrint = false;  // a receipt after every sale
    QString till;
    QString shopName;
    QString shopAddress;
    QString shopPhone;
    QString footer;
};

struct SettingsRead {
    Settings settings;
    QString problem;  // empty when the file was read whole; else what is wrong, in Chinese
};

// The file's settings; a missing file gives kind None and no problem. A value
// that is not one the key takes is a problem naming the key and the value,
// never a guess.
SettingsRead readSettings(const QString& iniPath);

// address=host:port (the port 9100 when left out) into s; false when it is none.
bool parseAddress(const QString& address, Settings& s);

// What the chosen kind of printer needs and s does not say ("[printer]
// device", …), or empty.
QString missingFor(const Settings& s);

// Writes every key, so the file shows a shop all it can set.
bool writeSettings(const QString& iniPath, const Settings& s);

}  // namespace receipt
