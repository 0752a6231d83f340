/*
 * Lays out receipt rows as character cells of one width and paints them onto a PDF file, a printer
 * or an on-screen dialog. paintReceipt does the painting for all three. paintOn turns millimetres
 * into the device's dots and sizes the cell from the paper's printable width. receiptPage sizes a
 * PDF page to fit every row. ReceiptPaper and ReceiptScreen show the same drawing at a fixed cell
 * of 8 pixels.
 */
#include "platform/ReceiptPage.h"

#include "sales/receipt/DisplayWidth.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace platform {

namespace {

// Printable width of the paper in millimetres, as thermal printers print.
qreal printableMm(receipt::Paper paper) { return paper == receipt::Paper::mm80 ? 72.0 : 48.0; }

// Uses the CJK monospace family when it is installed, else the system's fixed font, with a pixel
// size of at least 1.
QFont receiptFont(qreal pixelHeight) {
    const QString family = QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono CJK SC"))
                               ? QStringLiteral("Noto Sans Mono CJK SC")
                               : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    return font;
}

// A row's height for a cell width: a Chinese character is two cells wide
// and about as high as wide, with a little room between rows.
qreal rowHeight(qreal cell) { return cell * 2.4; }

// Draws the receipt on a paged device whose page is the receipt.
QString paintOn(QPagedPaintDevice& device, const QList<receipt::Row>& rows, receipt::Paper paper, qreal marginMm) {
    QPainter painter;
    // An empty return means the receipt was painted; otherwise it is the reason, in Chinese.
    if (!painter.begin(&device)) return QStringLiteral("打印机或文件打不开");
    const qreal dotsPerMm = device.logicalDpiX() / 25.4;
    // The cell is the printable width in dots divided by the paper's column count.
    const qreal cell = printableMm(paper) * dotsPerMm / receipt::columnsOf(paper);
    paintReceipt(painter, rows, marginMm * dotsPerMm, marginMm * dotsPerMm, cell);
    painter.end();
    return QString();
}

QPageSize receiptPage(const QList<receipt::Row>& rows, receipt::Paper paper) {
    const qreal widthMm = paper == receipt::Paper::mm80 ? 80.0 : 58.0;
    const qreal cellMm = printableMm(paper) / receipt::columnsOf(paper);
    // The height starts at 10 mm and adds each row's height, doubled for a title; a cell of 1.5 mm
    // gives rows of 3.6 mm and title rows of 7.2 mm.
    qreal heightMm = 10.0;
    for (const receipt::Row& row : rows) heightMm += rowHeight(cellMm) * (row.title ? 2 : 1);
    return QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QStringLiteral("小票"), QPageSize::ExactMatch);
}

class ReceiptPaper : public QWidget {
public:
    ReceiptPaper(QList<receipt::Row> rows, receipt::Paper paper, QWidget* parent)
        : QWidget(parent), rows_(std::move(rows)), columns_(receipt::columnsOf(paper)) {
        qreal height = 0;
        for (const receipt::Row& row : rows_) height += rowHeight(kCell) * (row.title ? 2 : 1);
        // The widget is the paper's columns times 8 pixels wide, with a 12-pixel margin on each
        // side, as in the height.
        setFixedSize(int(columns_ * kCell + 2 * kMargin), int(height + 2 * kMargin));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        paintReceipt(painter, rows_, kMargin, kMargin, kCell);
    }

private:
    static constexpr qreal kCell = 8;
    static constexpr qreal kMargin = 12;
    QList<receipt::Row> rows_;
    int columns_;
};

}  // namespace

// Each row is walked one code point at a time, keeping a surrogate pair together. Every character
// takes displayWidth cells and is drawn centred in a box at least one cell wide. A space is not
// drawn but still moves the pen. Title rows double both the cell and the row height. The return
// value is the total height painted.
qreal paintReceipt(QPainter& painter, const QList<receipt::Row>& rows, qreal x, qreal y, qreal cell) {
    const qreal top = y;
    for (const receipt::Row& row : rows) {
        const qreal scale = row.title ? 2 : 1;
        const qreal step = cell * scale;
        const qreal height = rowHeight(cell) * scale;
        painter.setFont(receiptFont(step * 1.8));
        qreal left = x;
        const QString& text = row.text;
        for (qsizetype i = 0; i < text.size();) {
            qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString ch = text.mid(i, n);
            const int width = receipt::displayWidth(ch);
            if (ch != QStringLiteral(" "))
                painter.drawText(QRectF(left, y, step * qMax(width, 1), height), Qt::AlignCenter, ch);
            left += step * width;
            i += n;
        }
        y += height;
    }
    return y - top;
}

QString receiptToPdf(const QString& path, const QList<receipt::Row>& rows, receipt::Paper paper) {
    QPdfWriter pdf(path);
    pdf.setResolution(203);  // a thermal printer's dots per inch
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(receiptPage(rows, paper));
    // These margins centre the printable width on the paper: (80 − 72) / 2 = 4 mm and (58 − 48) /
    // 2 = 5 mm.
    const QString why = paintOn(pdf, rows, paper, (paper == receipt::Paper::mm80 ? 4.0 : 5.0));
    // Both a painter failure and a missing file afterwards are reported as an unwritable PDF.
    if (!why.isEmpty() || !QFileInfo(path).isFile()) return QStringLiteral("小票的 PDF 文件 %1 写不了").arg(path);
    return QString();
}

QString receiptToPrinter(const QString& printerName, const QList<receipt::Row>& rows, receipt::Paper paper) {
    // An empty name picks the system's default printer.
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return printerName.isEmpty() ? QStringLiteral("系统里没有默认打印机")
                                     : QStringLiteral("系统里没有名为 %1 的打印机").arg(printerName);
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("小票"));
    // A desktop printer keeps its own paper; the receipt sits at its top left.
    const QString why = paintOn(printer, rows, paper, 10.0);
    return why.isEmpty() ? QString() : QStringLiteral("打印机 %1：%2").arg(info.printerName(), why);
}

ReceiptScreen::ReceiptScreen(QWidget* owner, QList<receipt::Row> rows, receipt::Paper paper)
    : QDialog(owner), rows_(std::move(rows)) {
    setWindowTitle(QStringLiteral("小票"));
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(new ReceiptPaper(rows_, paper, scroll));
    scroll->setAlignment(Qt::AlignHCenter);
    // The dialog is wide enough for the paper plus room for the scroll area's frame and scroll
    // bar.
    scroll->setMinimumWidth(scroll->widget()->width() + 24);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // As tall as the paper, up to a screenful; a long receipt scrolls.
    resize(scroll->minimumWidth() + 24, qMin(scroll->widget()->height() + 80, 640));
}

}  // namespace platform
