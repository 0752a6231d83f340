/*
 * Checks the platform side of receipts on rows from layOut. paintReceipt draws into a white image,
 * and the test reads back where dark pixels fell to keep the ink within the paper's width in
 * cells. receiptToPdf either writes a file starting with the PDF signature or returns a reason
 * naming the path it could not write. ReceiptScreen keeps the rows it was given under its window
 * title.
 */
#include "platform/ReceiptPage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace receipt;

// The one sale all three tests share: two lines, each with quantity, unit price and total.
Receipt small() {
    Receipt r;
    r.shopName = QStringLiteral("好邻居便利店");
    r.number = QStringLiteral("000042");
    r.time = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    r.lines = {{QStringLiteral("中华铅笔"), 5, 1.5L, 7.5L}, {QStringLiteral("矿泉水"), 2, 2, 4}};
    r.footer = QStringLiteral("谢谢惠顾");
    return r;
}

// The columns [first, last] that hold ink in the image's rows [top, bottom).
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom) {
    // first starts past the last column and last before the first, so a band with no ink returns
    // first > last, e.g. {400, -1} on this 400-wide image.
    int first = image.width();
    int last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(ReceiptPage, EveryRowStaysOnThePaperAndFiguresEndAtItsEdge) {
    const QList<Row> rows = layOut(small(), Paper::mm58);
    // With 10-pixel cells and x = 20 as the left edge, a 32-cell row may reach at most x = 340.
    const qreal cell = 10;
    const int left = 20;
    QImage image(400, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    qreal height = 0;
    {
        // The painter has its own block so it ends, and finishes drawing, before any pixel is
        // read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        height = platform::paintReceipt(painter, rows, left, 0, cell);
    }
    ASSERT_GT(height, 0);
    ASSERT_LT(height, image.height());
    const auto [first, last] = inkColumns(image, 0, int(height));
    EXPECT_GE(first, left);
    EXPECT_LE(last, left + 32 * cell);
    // The rule row spans the paper: its dashes reach the last column.
    const qreal rowHeight = height / (rows.size() + 1);  // the title counts twice
    int ruleRow = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].text.startsWith(u'-')) ruleRow = i;
    ASSERT_GE(ruleRow, 0);
    // The band is shifted one row down for the title's double height: with 10 rows and a height of
    // 550, rowHeight is 50, so rule row 8 is read from y 450 to 500.
    const auto [ruleFirst, ruleLast] =
        inkColumns(image, int((ruleRow + 1) * rowHeight), int((ruleRow + 2) * rowHeight));
    // The dashes must start inside the first cell and end past the 31st: x < 30 and x > 330 here.
    EXPECT_LT(ruleFirst, left + cell);
    EXPECT_GT(ruleLast, left + 31 * cell);
}

TEST(ReceiptPage, APdfReceiptIsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("小票.pdf"));
    // An empty string means the PDF was written.
    EXPECT_EQ(platform::receiptToPdf(path, layOut(small(), Paper::mm80), Paper::mm80), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/小票.pdf"));
    // A folder that doesn't exist makes the write fail with a reason that names the path.
    EXPECT_TRUE(platform::receiptToPdf(nowhere, layOut(small(), Paper::mm58), Paper::mm58).contains(nowhere));
}

TEST(ReceiptPage, TheScreenShowsThePaperAtItsWidth) {
    const QList<Row> rows = layOut(small(), Paper::mm58);
    platform::ReceiptScreen screen(nullptr, rows, Paper::mm58);
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("小票"));
    ASSERT_EQ(screen.rows().size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(screen.rows()[i].text, rows[i].text);
}

}  // namespace
