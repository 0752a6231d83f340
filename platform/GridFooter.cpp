/*
 * Paints the grid's footer row under the data. Each cell takes its place from the title row's
 * section position, shifted by where the viewport sits, so the footer follows the column widths
 * and the horizontal scroll. Texts, boldness and alignment come from the grid's callbacks. Every
 * paint, tooltip and query rebuilds the cell from them and fits its text with fitText. A cut text
 * shows whole as a tooltip; any other tooltip event is left to the grid.
 */
#include "platform/GridFooter.h"

#include "platform/GridCellText.h"
#include "platform/GridHeader.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace grid {

// One footer cell: where it is, how its text is fitted, in which font.
struct GridFooter::Cell {
    QRect area;  // without the grid line at its right
    QString whole;
    bool bold = false;
    QFont font;
    FittedText fitted;
};

GridFooter::GridFooter(QHeaderView* header, QWidget* viewport, QWidget* parent)
    : QWidget(parent), header_(header), viewport_(viewport) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    // Any change to the title row's widths, layout or column count moves the footer's cells, so
    // each of these signals repaints the footer.
    const auto repaint = [this] { update(); };
    connect(header_, &QHeaderView::sectionResized, this, repaint);
    connect(header_, &QHeaderView::geometriesChanged, this, repaint);
    connect(header_, &QHeaderView::sectionCountChanged, this, repaint);
}

QSize GridFooter::sizeHint() const { return QSize(100, GridHeader::lineHeight); }

// The data cells start where the viewport does inside the view, which sits
// at the same x as this footer.
GridFooter::Cell GridFooter::cell(int col) const {
    // Without a parent there is no common frame, so the cells start at the footer's own left edge.
    const int origin = parentWidget() ? viewport_->mapTo(parentWidget(), QPoint(0, 0)).x() - x() : 0;
    Cell c;
    // The cell starts below the top line and leaves the section's last pixel for its grid line.
    // Example: a section at viewport x 0, 80 wide, with the viewport 20 pixels in, gives an area
    // at x 20 that is 79 wide, and the line falls at x 99.
    c.area = QRect(origin + header_->sectionViewportPosition(col), 1, header_->sectionSize(col) - 1, height() - 1);
    c.whole = text ? text(col) : QString();
    c.bold = bold && bold(col);
    c.font = cellFont(col);
    c.fitted = fitText(QFontMetrics(c.font), c.area, c.whole);
    return c;
}

QFont GridFooter::cellFont(int col) const {
    const bool isBold = bold && bold(col);
    // Only plain text in a right-aligned column uses figureFont; bold static text keeps the
    // widget's font.
    QFont f = !isBold && rightAligned && rightAligned(col) ? figureFont : font();
    f.setBold(isBold);
    return f;
}

// The text inside the margins of fitText, and the grid line at the right.
int GridFooter::neededWidth(int col) const {
    const QString whole = text ? text(col) : QString();
    // The 5 is the 2-pixel margins on each side plus the 1-pixel grid line. Example: text 60
    // pixels wide needs 65, so the area is 64 wide, the inner part is 60, and the text fits.
    return whole.isEmpty() ? 0 : QFontMetrics(cellFont(col)).horizontalAdvance(whole) + 5;
}

QString GridFooter::shownText(int col) const { return cell(col).fitted.text; }

int GridFooter::columnAt(int x) const {
    for (int col = 0; col < header_->count(); ++col) {
        if (header_->isSectionHidden(col)) continue;
        const QRect area = cell(col).area;
        // The pixel after right() is the column's grid line, so it still counts as part of that
        // column.
        if (x >= area.left() && x <= area.right() + 1) return col;
    }
    return -1;
}

bool GridFooter::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int col = columnAt(help->pos().x());
        if (col >= 0) {
            const Cell c = cell(col);
            if (!c.fitted.whole) {
                QToolTip::showText(help->globalPos(), c.whole, this, c.area);
                return true;
            }
        }
        event->ignore();  // the grid's own tooltip
        return false;
    }
    return QWidget::event(event);
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background());
    const QColor lineColor = palette().color(QPalette::Mid);
    painter.setPen(lineColor);
    painter.drawLine(rect().topLeft(), rect().topRight());

    const int origin = viewport_->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    const int clipRight = origin + viewport_->width();
    // When the viewport starts to the right of the footer's left edge, this line closes off the
    // space beside the data cells.
    if (origin > 0) painter.drawLine(QPoint(origin - 1, 0), QPoint(origin - 1, height() - 1));
    // Cells scrolled left of the data, or past the viewport's right edge, are clipped away rather
    // than drawn over the side space.
    painter.setClipRect(QRect(origin, 0, clipRight - origin, height()));

    for (int col = 0; col < header_->count(); ++col) {
        if (header_->isSectionHidden(col)) continue;
        const Cell c = cell(col);
        // Cells wholly outside the visible data are skipped, so their lines are not drawn either.
        if (c.area.right() + 1 < origin || c.area.left() >= clipRight) continue;
        painter.setPen(lineColor);
        painter.drawLine(QPoint(c.area.right() + 1, 0), QPoint(c.area.right() + 1, height() - 1));
        // An empty footer cell still gets its grid line.
        if (c.whole.isEmpty()) continue;
        painter.setFont(c.font);
        painter.setPen(QColor(Qt::black));  // on the fixed orange, whatever the palette
        Qt::Alignment align = Qt::AlignVCenter;
        if (c.bold) align |= Qt::AlignHCenter;
        else align |= rightAligned && rightAligned(col) ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(c.fitted.rect, int(align), c.fitted.text);
    }
}

}  // namespace grid
