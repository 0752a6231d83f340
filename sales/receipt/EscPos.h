#pragma once
// The bytes an ESC/POS thermal printer takes for a laid-out receipt. Built
// here because no library of the system's does it; the commands used are the
// few every such printer knows: initialise, Chinese character mode, double
// size, feed, cut, and the cash drawer's pulse.
#include "sales/receipt/ReceiptLayout.h"

#include <QByteArray>
#include <QList>

namespace receipt {

enum class Encoding { Gb18030, Utf8 };

struct PrintOptions {
    Encoding encoding = Encoding::Gb18030;
    bool cut = true;
    bool drawer = false;
};

QByteArray escPos(const QList<Row>& rows, const PrintOptions& options);

}  // namespace receipt
