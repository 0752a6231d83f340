#pragma once
// A receipt (小票) as it is printed: what the shop says about itself, the
// receipt's number, time and till, and each sale line as sold. Figures are
// held as the books hold them; the layout formats them.
#include <QDateTime>
#include <QList>
#include <QString>

namespace receipt {

struct Line {
    QString name;
    long double quantity = 0;
    long double price = 0;   // after the discount, as the line was sold
    long double amount = 0;  // as the line holds it
};

struct Receipt {
    QString shopName;
    QString shopAddress;
    QString shopPhone;
    QString footer;
    QString number;
    QDateTime time;
    QString till;
    bool reprint = false;  // printed again: marked 补打
    QList<Line> lines;
};

}  // namespace receipt
