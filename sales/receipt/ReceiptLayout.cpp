/*
 * Turns a Receipt into the rows the printer takes. The shop's details come first, centred, then a
 * rule, the number, time and till, a column heading, each line's name and figures, and the totals
 * and footer. Every row is built as plain text, and the last step pads each row to the paper's
 * width. Title rows are laid out in half the columns.
 */
#include "sales/receipt/ReceiptLayout.h"

#include "core/NumberText.h"
#include "sales/receipt/DisplayWidth.h"

#include <cmath>

namespace receipt {

namespace {

QString centered(const QString& text, int columns) {
    const int gap = columns - displayWidth(text);
    // Only the left gap is added here; padRight in layOut adds the right one. For example, width 7
    // on 32 columns gives a gap of 25 and 12 spaces.
    return gap > 0 ? QString(gap / 2, u' ') + text : text;
}

// Left and right on one row when both fit with a space between, else two rows.
void addSides(QList<Row>& rows, const QString& left, const QString& right, int columns) {
    if (right.isEmpty()) {
        for (const QString& piece : wrapToWidth(left, columns)) rows.append({piece});
        return;
    }
    // For the heading on 32 columns, "金额" takes 4, so the left part may take up to 27 columns.
    if (displayWidth(left) + 1 + displayWidth(right) <= columns) {
        rows.append({padRight(left, columns - displayWidth(right)) + right});
        return;
    }
    for (const QString& piece : wrapToWidth(left, columns)) rows.append({piece});
    // When both parts do not fit on one row, the right part goes on its own row, right-aligned.
    rows.append({padLeft(right, columns)});
}

void addCentered(QList<Row>& rows, const QString& text, int columns, bool title = false) {
    // A blank text adds no rows at all.
    if (text.trimmed().isEmpty()) return;
    for (const QString& piece : wrapToWidth(text.trimmed(), columns)) rows.append({centered(piece, columns), title});
}

}  // namespace

// 80 mm paper has 48 columns, and any other paper has 32.
int columnsOf(Paper paper) { return paper == Paper::mm80 ? 48 : 32; }

QString moneyText(long double value) {
    const long double cents = std::round(value * 100.0L);
    QString text = QString::number(double(cents / 100.0L), 'f', 2);
    // A value that rounds to zero from below, such as -0.004, would read "-0.00"; it is shown as
    // "0.00".
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QString figureText(long double value) { return FloatToStr(value); }

QList<Row> layOut(const Receipt& r, Paper paper) {
    const int columns = columnsOf(paper);
    const QString rule(columns, u'-');
    QList<Row> rows;
    // The shop name is wrapped to half the columns, because its title rows take two columns per
    // character.
    addCentered(rows, r.shopName, columns / 2, true);
    addCentered(rows, r.shopAddress, columns);
    if (!r.shopPhone.trimmed().isEmpty()) addCentered(rows, QStringLiteral("电话：") + r.shopPhone.trimmed(), columns);
    if (r.reprint) addCentered(rows, QStringLiteral("（补打）"), columns);
    rows.append({rule});
    addSides(rows, QStringLiteral("小票号：") + r.number, QString(), columns);
    addSides(rows, QStringLiteral("时间：") + r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString(),
             columns);
    if (!r.till.trimmed().isEmpty()) addSides(rows, QStringLiteral("收银台：") + r.till.trimmed(), QString(), columns);
    rows.append({rule});
    addSides(rows, QStringLiteral("商品  数量 × 单价"), QStringLiteral("金额"), columns);

    long double count = 0;
    // The total sums each line's amount as held, not quantity × price, so it matches the books.
    long double total = 0;
    for (const Line& line : r.lines) {
        for (const QString& piece : wrapToWidth(line.name.trimmed(), columns)) rows.append({piece});
        addSides(rows, QStringLiteral("  ") + figureText(line.quantity) + QStringLiteral(" × ") + moneyText(line.price),
                 moneyText(line.amount), columns);
        count += line.quantity;
        total += line.amount;
    }
    rows.append({rule});
    addSides(rows, QStringLiteral("件数：") + figureText(count), QStringLiteral("合计：") + moneyText(total), columns);
    rows.append({rule});
    addCentered(rows, r.footer, columns);
    // Every row exactly as wide as the paper, so the screen shows the paper.
    for (Row& row : rows) row.text = padRight(row.text, row.title ? columns / 2 : columns);
    return rows;
}

}  // namespace receipt
