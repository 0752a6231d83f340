#pragma once
// A receipt drawn as the thermal printer prints it, for shops without one
// and for the screen: each character in its own cells of the printer's
// grid, so figures line up whatever the font's own widths.
#include "sales/receipt/ReceiptLayout.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace platform {

// Draws `rows` with its top left at (x, y), `cell` wide a column; returns
// the height drawn.
qreal paintReceipt(QPainter& painter, const QList<receipt::Row>& rows, qreal x, qreal y, qreal cell);

// Writes the receipt as a PDF file of the paper's width. Empty when written,
// else why not.
QString receiptToPdf(const QString& path, const QList<receipt::Row>& rows, receipt::Paper paper);

// Prints on a printer of the system, by name (empty: the default one).
QString receiptToPrinter(const QString& printerName, const QList<receipt::Row>& rows, receipt::Paper paper);

// The screen printer: a window showing the receipt on its paper.
class ReceiptScreen : public QDialog {
public:
    ReceiptScreen(QWidget* owner, QList<receipt::Row> rows, receipt::Paper paper);
    const QList<receipt::Row>& rows() const { return rows_; }

private:
    QList<receipt::Row> rows_;
};

}  // namespace platform
