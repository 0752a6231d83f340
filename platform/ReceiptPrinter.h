#pragma once
// Prints a receipt where the till's settings say: ESC/POS bytes to a
// thermal printer (device, network, queue), a page through the system's
// printing (a printer or a PDF file), or the screen. A printer's trouble is
// told as a reason, never thrown: the sale it follows is already saved.
#include "sales/receipt/Receipt.h"
#include "sales/receipt/ReceiptSettings.h"

#include <QString>

class QWidget;

namespace platform {

// Empty when printed (or shown), else why not, in Chinese. A wait of more
// than a second shows "正在打印小票…" with 取消.
QString printReceipt(QWidget* owner, const receipt::Settings& settings, const receipt::Receipt& r);

}  // namespace platform
