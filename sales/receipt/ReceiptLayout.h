#pragma once
// A receipt laid out in text rows of a fixed number of columns, a Chinese
// character taking two: 32 on 58 mm paper, 48 on 80 mm. The same rows go to
// a thermal printer as bytes and to the screen or a page as text, so what
// the screen shows is what the printer prints.
#include "sales/receipt/Receipt.h"

#include <QList>
#include <QString>

namespace receipt {

enum class Paper { mm58, mm80 };

int columnsOf(Paper paper);

struct Row {
    QString text;        // padded to its width; never wider
    bool title = false;  // printed in double width and height: half the columns
};

QList<Row> layOut(const Receipt& r, Paper paper);

// Money with two decimals, halves away from zero; other figures in their
// shortest form ("1.5", "3").
QString moneyText(long double value);
QString figureText(long double value);

}  // namespace receipt
