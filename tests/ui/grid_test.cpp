// The data grid: titles, footer sums, row colours, marked rows, Ctrl+Delete,
// sort markers and the binding to its data set, over a small fake data set.
#include "platform/DBGridEh.h"
#include "platform/DBGridModel.h"
#include "platform/GridFooter.h"
#include "platform/GridFooterSums.h"
#include "platform/GridHeader.h"
#include "platform/GridIndicator.h"
#include "platform/GridTitles.h"
#include "platform/ScriptedInteraction.h"
#include "tests/ui/FakeDataSet.h"

#include "db/store/DataSet.h"
#include "core/Errors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QHelpEvent>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using platform::Answer;

// Builds one six-field row in the order of columns(): key, a name made from the key, a fixed date
// text, quantity, profit and an empty remark. Quantity and profit default to empty QVariants, so a
// row can hold no number at all. For example, product("a", 1.25) gives {"a", "名称a", "2014-1-8",
// 1.25, empty, empty}.
std::vector<QVariant> product(const QString& key, QVariant qty = {}, QVariant profit = {}) {
    return {key, "名称" + key, "2014-1-8", qty, profit, QVariant()};
}

// Row i has key i, quantity i + 1 and profit 0.5. The quantities 1..count therefore total count *
// (count + 1) / 2; products(3) sums to 6 and products(4) to 10, which the footer checks below
// depend on.
std::vector<std::vector<QVariant>> products(int count) {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < count; ++i) rows.push_back(product(QString::number(i), double(i + 1), 0.5));
    return rows;
}

// Sets only the field and the title, which is all splitTitle needs, so titles can be tested
// without a grid.
GridColumn titled(const QString& field, const QString& title) {
    GridColumn column;
    column.field = field;
    column.title = title;
    return column;
}

// Each entry gives, by position: field, two-part title, width, number format, footer kind and the
// footer's static text. The width -1 of 利润 makes that column take the grid's default width, as
// ColumnsTakeTheirWidthsOrTheDefault checks. The last column has an empty title, so its field
// fills the title.
std::vector<GridColumn> columns() {
    return {
        {"编号", "商品|编号", 50, GridColumn::None, GridColumn::StaticText, "合计"},
        {"名称", "商品|名称", 80, GridColumn::None, GridColumn::NoFooter, {}},
        {"日期", "进货|日期", 75, GridColumn::None, GridColumn::NoFooter, {}},
        {"数量", "进货|数量", 55, GridColumn::Float0_00, GridColumn::SumFormatted, {}},
        {"利润", "销售|利润", -1, GridColumn::Float0_00, GridColumn::SumGeneral, {}},
        {"备注", "", 70, GridColumn::None, GridColumn::NoFooter, {}},
    };
}
// Indexes into columns(); these must stay in step with the order of the entries there.
constexpr int keyCol = 0, qtyCol = 3, profitCol = 4;

// --- input as the window system delivers it ---------------------------------

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton) {
    // On a release no button is held any more; on a press or double-click the pressed button is
    // reported as held, as the window system reports it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is mapped from the widget's own point, so handlers that read either
    // position see the same spot.
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, modifiers);
    QApplication::sendEvent(w, &event);
}

// A move carries no button of its own. held tells a drag from a hover: passing Qt::NoButton after
// a release simulates a mouse that merely passes over.
void moveMouse(QWidget* w, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, held, {});
    QApplication::sendEvent(w, &event);
}

// Press then release at one point with the same modifiers. Two separate clicks never form a
// double-click here; that needs an explicit MouseButtonDblClick.
void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers = {}) {
    mouse(w, QEvent::MouseButtonPress, pos, modifiers);
    mouse(w, QEvent::MouseButtonRelease, pos, modifiers);
}

void key(QWidget* w, int code, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(w, &release);
}

// Each test gets a fresh set of members. They are destroyed in reverse declaration order, so the
// grid goes first while the data set it points at still exists, and user outlives installed.
class Grid : public ::testing::Test {
protected:
    // The tests read the message boxes shown from user.messages and queue replies in user.answers.
    platform::ScriptedInteraction user;
    platform::ScopedInteraction installed{user};
    FakeDataSet data;
    DBGridEh grid;

    // The grid is shown and pending events are processed, so that layout, column widths and
    // deferred work are settled before any test measures positions or widths.
    void SetUp() override {
        grid.setColumns(columns());
        grid.setDataSet(&data);
        grid.resize(700, 300);
        grid.show();
        QApplication::processEvents();
    }

    // Mouse events for cells are sent to the view's viewport, not to the view itself.
    QWidget* cells() const { return grid.view()->viewport(); }
    // Returns the centre of the cell in viewport coordinates. The column defaults to 1 (名称), which
    // has no special footer or format.
    QPoint cellPoint(int row, int col = 1) const {
        return grid.view()->visualRect(grid.view()->model()->index(row, col)).center();
    }
    // Returns the horizontal middle of the indicator and the vertical middle of that row's
    // section, in the indicator viewport's coordinates.
    QPoint indicatorPoint(int row) const {
        grid::GridIndicator* ind = grid.indicator();
        return QPoint(ind->width() / 2, ind->sectionViewportPosition(row) + ind->sectionSize(row) / 2);
    }
    void clickCell(int row, Qt::KeyboardModifiers modifiers = {}) { click(cells(), cellPoint(row), modifiers); }
    void clickIndicator(int row, Qt::KeyboardModifiers modifiers = {}) {
        click(grid.indicator()->viewport(), indicatorPoint(row), modifiers);
    }
    // Aims at three quarters of the two-line header's height, the middle of the lower line. The
    // click then lands on the column's own cell rather than on an upper cell shared with its
    // neighbours.
    void clickTitle(int col, Qt::KeyboardModifiers modifiers = {}) {
        grid::GridHeader* header = grid.titleHeader();
        click(header->viewport(),
              QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() * 3 / 4),
              modifiers);
    }
    // The marked rows as data-set row numbers; the tests compare them in ascending order.
    std::vector<int> marks() const { return grid.selectedRows(); }
    int viewRow() const { return grid.view()->currentIndex().row(); }
};

// --- titles -----------------------------------------------------------------

TEST(GridTitles, SplitAtTheBarOrFillBothLinesWithTheFieldName) {
    // A title with no bar is one line. An empty title puts the field name on the upper line and
    // leaves the lower line empty. Only the first bar splits, so "a|b|c" gives "a" over "b|c".
    const struct {
        QString field, title, upper, lower;
        bool twoLines;
    } cases[] = {
        {"商品编号", "商品|编号", "商品", "编号", true},
        {"备注", "", "备注", "", false},
        {"x", "单行", "单行", "", false},
        {"x", "a|b|c", "a", "b|c", true},
    };
    for (const auto& c : cases) {
        const grid::TitleLines lines = grid::splitTitle(titled(c.field, c.title));
        EXPECT_EQ(lines.upper, c.upper) << c.title.toStdString();
        EXPECT_EQ(lines.lower, c.lower) << c.title.toStdString();
        EXPECT_EQ(lines.twoLines, c.twoLines) << c.title.toStdString();
    }
}

// Each expected span is {first column, column count, upper text, one-line flag}. Only adjacent
// two-line titles with equal upper text merge: a one-line "a" between "a|x" and "a|y" stands alone
// and breaks the run.
TEST(GridTitles, NeighboursWithTheSameUpperPartShareOneUpperCell) {
    using Span = grid::UpperSpan;
    const struct {
        const char* name;
        std::vector<QString> titles;  // empty entry: no title, field "备注"
        std::vector<Span> spans;
    } cases[] = {
        {"summary grid",
         {"商品|编号", "商品|名称", "商品|规格", "商品|型号", "商品|单位", "进货|单价", "进货|数量", "进货|金额",
          "销售|数量", "销售|金额", "销售|利润", "库存|数量", "库存|金额"},
         {{0, 5, "商品", false}, {5, 3, "进货", false}, {8, 3, "销售", false}, {11, 2, "库存", false}}},
        {"one-line title at the end", {"供货|厂商", "供货|电话", ""}, {{0, 2, "供货", false}, {2, 1, "备注", true}}},
        {"same upper apart is not merged",
         {"a|x", "b|y", "a|z"},
         {{0, 1, "a", false}, {1, 1, "b", false}, {2, 1, "a", false}}},
        {"one-line title breaks a run",
         {"a|x", "a", "a|y"},
         {{0, 1, "a", false}, {1, 1, "a", true}, {2, 1, "a", false}}},
        {"no columns", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<grid::TitleLines> lines;
        // Every column here has the field 备注, so the empty title in the second case shows 备注 as a
        // one-line span.
        for (const QString& title : c.titles) lines.push_back(grid::splitTitle(titled("备注", title)));
        EXPECT_EQ(grid::upperSpans(lines), c.spans) << c.name;
    }
}

// columns() gives 商品 over two columns, 进货 over two and 销售 over one, and the empty-titled 备注 column
// as a one-line span filled with its field.
TEST_F(Grid, TitleRowIsTwoLinesHighAndKnowsItsSpans) {
    EXPECT_EQ(grid.titleHeader()->height(), 2 * grid::GridHeader::lineHeight);
    const std::vector<grid::UpperSpan> expected = {
        {0, 2, "商品", false}, {2, 2, "进货", false}, {4, 1, "销售", false}, {5, 1, "备注", true}};
    EXPECT_EQ(grid.titleHeader()->spans(), expected);
}

// --- footer -----------------------------------------------------------------

TEST_F(Grid, FooterSumsAllRowsFormattedOrInGeneralFormHeldToFourDecimals) {
    // Each value goes into both quantity (SumFormatted) and profit (SumGeneral). For example,
    // 1.23456 shows as 1.23 formatted and as 1.2346 when held to four decimals. In the 64-bit
    // case, 9.3e14 in ten-thousandths is 9.3e18, past the signed limit of about 9.22e18, yet the
    // expected total is exact. Three values of 0.00004 each round to 0 on their own, so the total
    // is 0, not 0.0001.
    const struct {
        const char* name;
        std::vector<QVariant> values;
        QString formatted, general;
    } cases[] = {
        {"two decimals at most", {1.25, 2.25}, "3.5", "3.5"},
        {"rounded only for show", {1234.5678}, "1234.57", "1234.5678"},
        {"held to four decimals", {1.23456}, "1.23", "1.2346"},
        {"no drift over tenths", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}, "4.5", "4.5"},
        {"each value held to four decimals", {0.00004, 0.00004, 0.00004}, "0", "0"},
        {"empty cells and texts add nothing", {QVariant(), QString("abc"), QString("2.5"), 1.0}, "3.5", "3.5"},
        {"negative", {-1.5, 0.25}, "-1.25", "-1.25"},
        {"beyond a 64-bit count of ten-thousandths", {9.3e14, 1.0}, "930000000000001", "930000000000001"},
        {"far beyond it", {1e300, 1e300}, "", "2E300"},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<QVariant>> rows;
        for (const QVariant& v : c.values) rows.push_back(product("p", v, v));
        // Reopening the same data set replaces all its rows; the footer must follow each open.
        data.open(rows);
        // An empty expected text means the case checks only the general form, as for 1e300 +
        // 1e300.
        if (!c.formatted.isEmpty()) {
            EXPECT_EQ(grid.footerText(qtyCol), c.formatted) << c.name;
        }
        EXPECT_EQ(grid.footerText(profitCol), c.general) << c.name;
        // 编号 always shows its static text, and 名称, with no footer, shows nothing.
        EXPECT_EQ(grid.footerText(keyCol), "合计") << c.name;
        EXPECT_EQ(grid.footerText(1), "") << c.name;
    }
}

// An empty data set gives "0" in both summed columns while the static text stays. Closing after
// rows were open resets the sums to "0" as well.
TEST_F(Grid, FooterShowsZeroWhenEmptyOrClosed) {
    data.open({});
    EXPECT_EQ(grid.footerText(qtyCol), "0");
    EXPECT_EQ(grid.footerText(profitCol), "0");
    EXPECT_EQ(grid.footerText(keyCol), "合计");
    data.open(products(2));
    data.close();
    EXPECT_EQ(grid.footerText(qtyCol), "0");
    EXPECT_EQ(grid.footerText(profitCol), "0");
}

// Worked through: 1.25 + 2.25 + 10 = 13.5. Deleting row 2 leaves 3.5. Changing row 0 to 5 gives 5
// + 2.25 = 7.25. Appending 0.75 gives 8, shown without decimals.
TEST_F(Grid, FooterFollowsDeletePostAndAppend) {
    data.open({product("a", 1.25), product("b", 2.25), product("c", 10.0)});
    EXPECT_EQ(grid.footerText(qtyCol), "13.5");
    data.moveTo(2);
    data.deleteCurrent();
    EXPECT_EQ(grid.footerText(qtyCol), "3.5");
    data.change(0, qtyCol, 5.0);
    EXPECT_EQ(grid.footerText(qtyCol), "7.25");
    data.append(product("d", 0.75));
    EXPECT_EQ(grid.footerText(qtyCol), "8");
    EXPECT_EQ(grid.view()->model()->rowCount(), 3);
}

// Reads are counted before painting; two grabs must add no number reads, so painting uses the sum
// already held. The pixel at x = 2 on the middle line must be orange.
TEST_F(Grid, FooterPaintsOnOrangeAndIsNotSummedWhilePainting) {
    data.open(products(3));
    const long reads = data.numberReads;
    const QImage image = grid.footer()->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, image.height() / 2), QColor(255, 128, 64));
    grid.footer()->grab();
    EXPECT_EQ(data.numberReads, reads);
}

// A figure wider than its column is cut with a visible "…" and shown whole
// in its tooltip; one that fits only without the margins is shown whole.
TEST_F(Grid, FiguresThatDoNotFitAreElidedVisiblyAndWholeInTheirTooltip) {
    // The rows cancel out: the total is small, the column keeps its width.
    data.open({product("a", 1234567.25, 1.0), product("b", 1.0, 1.0), product("c", -1234566.25, 1.0)});
    // 1234567.25 is too wide for a 55-pixel column. The total 1234567.25 + 1 - 1234566.25 = 2 is
    // small, so the footer does not widen the column.
    const QString cell = grid.cellText(0, qtyCol);
    ASSERT_EQ(cell, "1234567.25");
    ASSERT_EQ(grid.footerText(qtyCol), "2");
    ASSERT_EQ(grid.columnWidth(qtyCol), 55);
    // Dropping the trailing ellipsis from the shown text must leave a prefix of the whole text.
    const QString shown = grid.shownCellText(0, qtyCol);
    EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    EXPECT_TRUE(cell.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(grid.cellToolTip(0, qtyCol), cell);
    // "1" fits, so the cell has no tooltip of its own.
    EXPECT_EQ(grid.shownCellText(1, qtyCol), "1");
    EXPECT_EQ(grid.cellToolTip(1, qtyCol), "");

    // Any visible tooltip is hidden first, so one visible afterwards came from this event. The
    // lambda returns an empty string when nothing is shown.
    auto toolTipAt = [](QWidget* w, QPoint pos) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The grid's own tooltip is the fallback: the elided cell shows its whole text, and the cell
    // that fits shows the grid's text.
    grid.setToolTip("双击");
    EXPECT_EQ(toolTipAt(cells(), cellPoint(0, qtyCol)), cell);
    EXPECT_EQ(toolTipAt(cells(), cellPoint(1, qtyCol)), "双击");
    // A footer shown whole has no tooltip of its own.
    grid::GridFooter* f = grid.footer();
    grid::GridHeader* h = grid.titleHeader();
    // The offset of the cell viewport's left edge from the footer's left edge. Adding a header
    // section's position to it gives that column's x inside the footer.
    const int footerX = grid.view()->viewport()->mapTo(&grid, QPoint(0, 0)).x() - f->x();
    auto footerPoint = [&](int col) {
        return QPoint(footerX + h->sectionViewportPosition(col) + h->sectionSize(col) / 2, f->height() / 2);
    };
    // The footers "2" and "3" fit, so the grid's own tooltip shows over them.
    EXPECT_EQ(toolTipAt(f, footerPoint(qtyCol)), "双击");
    EXPECT_EQ(toolTipAt(f, footerPoint(profitCol)), "双击");
    QToolTip::hideText();
}

// A total wider than its column widens the column until the figure fits,
// by the metrics of the footer's own font, whatever the locale writes; the
// columns whose totals fit keep their set widths, and a total that shrinks
// gives the room back.
TEST_F(Grid, FooterFiguresAreShownWholeByWideningTheirColumns) {
    // Captured before any case changes widths, so the profit column can be compared against the
    // default.
    const int profitWidth = grid.defaultColumnWidth();
    // Each case gives: fit to width or not, the rows, and whether the quantity column should end
    // up wider than its set 55. For example, 1423299999.99 + 1 = 1423300000.99 cannot fit in 55
    // pixels.
    const struct {
        const char* name;
        bool fit;
        std::vector<std::vector<QVariant>> rows;
        bool widened;
    } cases[] = {
        {"small totals", false, {product("a", 12.5, 1.25)}, false},
        {"the totals of a million lines",
         false,
         {product("a", 1423299999.99, 216559612345.6789), product("b", 1.0, 1.0)},
         true},
        {"a negative total", false, {product("a", -307339112.75, -99999999999999.5)}, true},
        {"fitted to the width", true, {product("a", 7593288888.5, 527728912345.5)}, true},
        {"small totals again", false, {product("a", 1.0, 2.0)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The later cases switch fitting off again; "small totals again" checks that the widened
        // column returns to 55.
        grid.setFitColumnsToWidth(c.fit);
        data.open(c.rows);
        // Lets any widening queued by the open take effect before widths are read.
        QApplication::processEvents();
        for (int col : {keyCol, qtyCol, profitCol}) {
            const QString whole = grid.footerText(col);
            ASSERT_FALSE(whole.isEmpty()) << col;
            EXPECT_EQ(grid.shownFooterText(col), whole) << col;
            // The static text is measured in the footer's font made bold, the figures in
            // figureFont without bold; these are the metrics the check compares against.
            QFont font = col == keyCol ? grid.footer()->font() : grid.footer()->figureFont;
            font.setBold(col == keyCol);
            // Inside the cell's margins and its grid line.
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(whole) + 5, grid.columnWidth(col)) << whole.toStdString();
        }
        // Set widths are checked only without fitting, since fitting rescales every column.
        if (!c.fit) {
            EXPECT_EQ(grid.columnWidth(keyCol), 50);
            EXPECT_EQ(grid.columnWidth(1), 80);
            EXPECT_EQ(grid.columnWidth(qtyCol) > 55, c.widened);
            // Its default width holds any general number text the sums write.
            EXPECT_EQ(grid.columnWidth(profitCol), profitWidth);
        }
    }
}

// --- cells ------------------------------------------------------------------

TEST_F(Grid, CellsShowNumbersAsHashZeroPointHashHashAndEmptyCellsEmpty) {
    // 12.345 shows as "12.35", 3.0 as "3" with no trailing zeros, and an empty value as "". The
    // empty remark column also shows "".
    data.open({product("a", 12.345, 3.0), product("b", QVariant(), 2.5)});
    EXPECT_EQ(grid.cellText(0, qtyCol), "12.35");
    EXPECT_EQ(grid.cellText(0, profitCol), "3");
    EXPECT_EQ(grid.cellText(1, qtyCol), "");
    EXPECT_EQ(grid.cellText(1, profitCol), "2.5");
    EXPECT_EQ(grid.cellText(0, 2), "2014-1-8");  // the data set's own short date text
    EXPECT_EQ(grid.cellText(0, 5), "");
}

// Row 4 is made current so its background is the highlight. Other rows alternate white and grey by
// position, in every column.
TEST_F(Grid, RowsAlternateByPositionAndTheHookPaintsOverThem) {
    data.open(products(5));
    data.moveTo(4);
    const QColor white(255, 255, 255), grey(238, 238, 238), yellow(255, 255, 0);
    EXPECT_EQ(grid.cellBackground(0, 0), white);  // first record
    EXPECT_EQ(grid.cellBackground(1, 0), grey);
    EXPECT_EQ(grid.cellBackground(2, 3), white);
    EXPECT_EQ(grid.cellBackground(3, 5), grey);
    const QColor highlight = grid.cellBackground(4, 0);
    EXPECT_NE(highlight, white);  // the current row
    EXPECT_NE(highlight, grey);

    std::vector<std::pair<int, int>> asked;
    // The hook is given the row, the column and the background by reference; here it turns row 1
    // yellow. asked records the calls, so the first call can be checked against the first query
    // made after the hook was set.
    grid.onGetCellParams = [&](int row, int col, QColor& background) {
        asked.emplace_back(row, col);
        if (row == 1) background = yellow;
    };
    EXPECT_EQ(grid.cellBackground(1, 2), yellow);
    EXPECT_EQ(grid.cellBackground(2, 2), white);
    EXPECT_EQ((asked.front()), std::make_pair(1, 2));

    // What the cells really show.
    const QImage image = grid.view()->viewport()->grab().toImage();
    // Samples one pixel just inside the name cell's top-left corner, past the grid line. This
    // checks the colour actually painted, including the hook's yellow and the current row's
    // highlight.
    const auto painted = [&](int row) {
        return image.pixelColor(grid.view()->visualRect(grid.view()->model()->index(row, 1)).topLeft() + QPoint(1, 1));
    };
    EXPECT_EQ(painted(0), white);
    EXPECT_EQ(painted(1), yellow);
    EXPECT_EQ(painted(3), grey);
    EXPECT_EQ(painted(4), highlight);
}

// --- current row ------------------------------------------------------------

TEST_F(Grid, CurrentRowIsTheDataSetsOneBothWays) {
    // The current row is shared both ways: clicks and keys move the data set, and data.moveTo
    // moves the view. Down on the last row stays at 4.
    data.open(products(5));
    EXPECT_EQ(viewRow(), 0);
    clickCell(3);
    EXPECT_EQ(data.currentIndex(), 3);
    EXPECT_EQ(viewRow(), 3);
    data.moveTo(1);
    EXPECT_EQ(viewRow(), 1);
    key(grid.view(), Qt::Key_Down);
    EXPECT_EQ(data.currentIndex(), 2);
    key(grid.view(), Qt::Key_End);
    EXPECT_EQ(data.currentIndex(), 4);
    key(grid.view(), Qt::Key_Down);  // stays on the last row
    EXPECT_EQ(data.currentIndex(), 4);
    key(grid.view(), Qt::Key_Home);
    EXPECT_EQ(data.currentIndex(), 0);
}

// Of keys 0..3, deleting row 1 leaves key "2" at row 1 and the view stays on row 1. Deleting the
// last row, 2, makes row 1 current.
TEST_F(Grid, DeletingTheCurrentRowRemovesJustThatRow) {
    data.open(products(4));
    data.moveTo(1);
    data.deleteCurrent();
    ASSERT_EQ(grid.view()->model()->rowCount(), 3);
    EXPECT_EQ(grid.cellText(1, keyCol), "2");
    EXPECT_EQ(viewRow(), 1);
    data.moveTo(2);
    data.deleteCurrent();  // the last row: the one before becomes current
    EXPECT_EQ(grid.view()->model()->rowCount(), 2);
    EXPECT_EQ(viewRow(), 1);
    EXPECT_EQ(data.currentIndex(), 1);
}

// Moving to 60 and then to 55 scrolls so that the top row is past 40. Deleting row 55 must leave
// the scroll value alone, with row 55 (formerly 56) current.
TEST_F(Grid, DeletingKeepsTheScrollPosition) {
    data.open(products(100));
    data.moveTo(60);
    data.moveTo(55);
    QScrollBar* bar = grid.view()->verticalScrollBar();
    const int top = bar->value();
    ASSERT_GT(top, 40);
    data.deleteCurrent();
    EXPECT_EQ(bar->value(), top);
    EXPECT_EQ(viewRow(), 55);
}

// Rows a data set has not read yet are read when the grid is on screen or is
// asked about them: just after the notice that brought them, never while a
// cell or the footer is painted.
TEST_F(Grid, UnreadRowsAreReadAfterTheNoticeAndNeverByPainting) {
    // openUnread gives rows that still need fetching, and fetches counts the fetches. None may
    // happen inside the notice or while painting; the loop allows up to ten event turns for the
    // one deferred fetch. Quantities 1 + 2 + 3 show as "6".
    data.openUnread(products(3));
    EXPECT_EQ(data.fetches, 0);  // not inside the notice
    grid.view()->viewport()->grab();
    grid.footer()->grab();
    grid.indicator()->viewport()->grab();
    EXPECT_EQ(data.fetches, 0);
    for (int turn = 0; turn < 10 && data.fetches == 0; ++turn) QApplication::processEvents();
    EXPECT_EQ(data.fetches, 1);
    EXPECT_EQ(grid.view()->model()->rowCount(), 3);
    EXPECT_EQ(grid.footer()->shownText(qtyCol), "6");  // as painted: 1 + 2 + 3
    EXPECT_EQ(viewRow(), 0);

    // Hidden, the grid leaves them unread until it is asked about them.
    grid.hide();
    // While hidden, processing events fetches nothing. Asking footerText fetches at once (1 + 2 +
    // 3 + 4 = 10), and showing the grid fetches the next rows (1 + 2 = 3).
    data.openUnread(products(4));
    QApplication::processEvents();
    EXPECT_EQ(data.fetches, 1);
    EXPECT_EQ(grid.footerText(qtyCol), "10");
    EXPECT_EQ(data.fetches, 2);
    data.openUnread(products(2));
    grid.show();
    EXPECT_EQ(data.fetches, 3);
    EXPECT_EQ(grid.footer()->shownText(qtyCol), "3");
}

// A long list is read only where it is seen, and summed once per change.
TEST_F(Grid, AMillionRowsAreReadOnlyWhereTheyShow) {
    // Generated row i holds i % 10, as the test below notes. Each run of ten rows sums to 45, so a
    // million rows give 4500000.
    data.openGenerated(1'000'000);
    // One read of each row's cell in each summed column (数量, and 利润, which is empty).
    EXPECT_EQ(data.numberReads, 2'000'000);
    EXPECT_EQ(grid.footerText(qtyCol), "4500000");
    const long numbers = data.numberReads;
    // Only visible rows may be read for text when the viewport paints, so fewer than 200 reads.
    data.textReads = 0;
    grid.view()->viewport()->grab();
    EXPECT_GT(data.textReads, 0);
    EXPECT_LT(data.textReads, 200);

    data.moveTo(999'999);
    EXPECT_EQ(viewRow(), 999'999);
    QApplication::processEvents();
    // After moving to the last row, the row just above the viewport's bottom must be among the
    // last ten.
    EXPECT_GE(grid.view()->rowAt(grid.view()->viewport()->height() - grid::GridHeader::lineHeight), 999'990);
    data.textReads = 0;
    grid.view()->viewport()->grab();
    grid.footer()->grab();
    EXPECT_LT(data.textReads, 200);
    EXPECT_LT(data.numberReads - numbers, 200);  // the 数量 cells shown, no second sum
}

// A data set that tells the row before each change keeps its sums without
// reading the other rows again.
TEST_F(Grid, FooterFollowsAChangedRowWithoutReadingEveryRow) {
    // tells = true makes the data set report the row before each change. The sum then becomes
    // 4500000 - 7 + 2.5 = 4499995.5 with only a few reads.
    data.tells = true;
    data.openGenerated(1'000'000);
    EXPECT_EQ(grid.footerText(qtyCol), "4500000");
    const long numbers = data.numberReads;
    data.change(7, qtyCol, 2.5);  // row 7 held 7 % 10 = 7
    EXPECT_EQ(grid.footerText(qtyCol), "4499995.5");
    EXPECT_LT(data.numberReads - numbers, 10);
}

// Opened again on rows the data set names as the same ones, the grid keeps
// its sums without a pass over every row; rows named otherwise, or not named
// at all, are summed again.
TEST_F(Grid, FooterOfRowsOpenedAgainIsSummedOnlyWhenTheyMayDiffer) {
    // content names the rows. The same name before and after the reopen keeps the sums; a
    // different or empty name forces a new pass of at least 2000 reads (two summed columns × 1000
    // rows). 1000 generated rows sum to 100 × 45 = 4500.
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        bool summedAgain;
    };
    // "rows not named" uses an empty name on both sides and still expects a new pass.
    const Case cases[] = {
        {"the same rows", "v1", "v1", false}, {"other rows", "v1", "v2", true}, {"rows not named", "", "", true}};
    for (const Case& c : cases) {
        data.content = QString::fromUtf8(c.before);
        data.openGenerated(1000);
        ASSERT_EQ(grid.footerText(qtyCol), "4500") << c.name;
        data.close();
        data.content = QString::fromUtf8(c.after);
        const long numbers = data.numberReads;
        data.openGenerated(1000);
        EXPECT_EQ(grid.footerText(qtyCol), "4500") << c.name;
        EXPECT_EQ(data.numberReads - numbers >= 2000, c.summedAgain) << c.name;
    }
}

// content is set to v2 before the change, so the followed sum 4500 - 7 + 2.5 = 4495.5 belongs to
// v2. Reopening v2 keeps it with few reads; reopening v1 sums again.
TEST_F(Grid, FooterFollowedThroughAChangeIsKeptForTheRowsAfterIt) {
    data.tells = true;
    data.content = QStringLiteral("v1");
    data.openGenerated(1000);
    ASSERT_EQ(grid.footerText(qtyCol), "4500");
    data.content = QStringLiteral("v2");  // what the rows are once changed
    data.change(7, qtyCol, 2.5);
    EXPECT_EQ(grid.footerText(qtyCol), "4495.5");
    data.close();
    const long numbers = data.numberReads;
    data.openGenerated(1000);
    EXPECT_EQ(grid.footerText(qtyCol), "4495.5");
    EXPECT_LT(data.numberReads - numbers, 10);
    // The rows before the change are not those after it.
    data.close();
    data.content = QStringLiteral("v1");
    data.openGenerated(1000);
    EXPECT_GE(data.numberReads - numbers, 2000);
}

// Rows the data set brought up to date since the rows the grid summed: the
// sums take out what the changed rows held and add what they hold now,
// without a pass over every row; told of changes since other rows, the grid
// sums them all again.
TEST_F(Grid, FooterOfRowsBroughtUpToDateFollowsTheirChangesAlone) {
    // changedFrom names the rows that the reported changes start from. Each change pairs the old
    // field values with the new ones: an empty old side is a new row, an empty new side a removed
    // one. Worked through: 4500 - 7 + 2.5 - 3 + 10 = 4502.5.
    struct Case {
        const char* name;
        const char* changedFrom;
        bool summedAgain;
    };
    const Case cases[] = {{"changes since the rows summed", "v1", false},
                          {"changes since other rows", "v0", true},
                          {"no changes told", "", true}};
    for (const Case& c : cases) {
        // Cleared first, so changes named in an earlier case cannot apply to this case's first
        // open.
        data.changedFrom.clear();
        data.content = QStringLiteral("v1");
        data.openGenerated(1000);
        ASSERT_EQ(grid.footerText(qtyCol), "4500") << c.name;
        data.close();
        // Row 7 (7) now holds 2.5, row 3 (3) went, a new row holds 10.
        std::vector<std::optional<double>> seven(size_t(data.fieldCount())), half(seven.size()), three(seven.size()),
            ten(seven.size());
        // Only the quantity field is set; the other fields stay empty, so only that column's sum
        // moves.
        seven[size_t(qtyCol)] = 7;
        half[size_t(qtyCol)] = 2.5;
        three[size_t(qtyCol)] = 3;
        ten[size_t(qtyCol)] = 10;
        data.changes = {{seven, half}, {three, {}}, {{}, ten}};
        data.changedFrom = QString::fromUtf8(c.changedFrom);
        data.content = QStringLiteral("v2");
        const long numbers = data.numberReads;
        data.openGenerated(1000);
        const QString footer = grid.footerText(qtyCol);
        // A new pass reads each of the 1000 quantity cells at least once, so 1000 reads tell a
        // pass from following the changes.
        EXPECT_EQ(data.numberReads - numbers >= 1000, c.summedAgain) << c.name;
        // The fake's rows stay as generated: summed again they give 4500.
        EXPECT_EQ(footer, c.summedAgain ? "4500" : "4502.5") << c.name;
        data.close();
    }
}

// --- marked rows ------------------------------------------------------------

TEST_F(Grid, IndicatorClickMarksThatRowAloneAndCtrlToggles) {
    // A plain click marks only that row and makes it current. Ctrl toggles one row. Shift marks
    // from the row last clicked plainly (1) to the row clicked (5).
    data.open(products(6));
    clickIndicator(2);
    EXPECT_EQ(marks(), (std::vector<int>{2}));
    EXPECT_EQ(data.currentIndex(), 2);
    clickIndicator(4);
    EXPECT_EQ(marks(), (std::vector<int>{4}));
    clickIndicator(1, Qt::ControlModifier);
    EXPECT_EQ(marks(), (std::vector<int>{1, 4}));
    clickIndicator(4, Qt::ControlModifier);
    EXPECT_EQ(marks(), (std::vector<int>{1}));
    clickIndicator(1);
    clickIndicator(5, Qt::ShiftModifier);  // from the row last clicked
    EXPECT_EQ(marks(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Dragging from 4 up to 1 marks 1..4 and leaves the release row current. A move with no button
// held afterwards marks nothing more.
TEST_F(Grid, DraggingOverTheIndicatorMarksTheRange) {
    data.open(products(6));
    QWidget* ind = grid.indicator()->viewport();
    mouse(ind, QEvent::MouseButtonPress, indicatorPoint(4));
    moveMouse(ind, indicatorPoint(3), Qt::LeftButton);
    moveMouse(ind, indicatorPoint(1), Qt::LeftButton);
    mouse(ind, QEvent::MouseButtonRelease, indicatorPoint(1));
    EXPECT_EQ(marks(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(data.currentIndex(), 1);
    moveMouse(ind, indicatorPoint(5), Qt::NoButton);
    EXPECT_EQ(marks(), (std::vector<int>{1, 2, 3, 4}));
}

// A Ctrl press at 6 keeps row 0 marked and the drag adds 3..6. A Shift click on 7 then extends
// from 6 and replaces all marks with {6, 7}.
TEST_F(Grid, DraggingFromACtrlPressKeepsTheRowsMarkedBeforeIt) {
    data.open(products(8));
    clickIndicator(0);
    QWidget* ind = grid.indicator()->viewport();
    mouse(ind, QEvent::MouseButtonPress, indicatorPoint(6), Qt::ControlModifier);
    moveMouse(ind, indicatorPoint(5), Qt::LeftButton);
    moveMouse(ind, indicatorPoint(3), Qt::LeftButton);
    mouse(ind, QEvent::MouseButtonRelease, indicatorPoint(3));
    EXPECT_EQ(marks(), (std::vector<int>{0, 3, 4, 5, 6}));
    EXPECT_EQ(data.currentIndex(), 3);
    // Shift now extends from the row the drag started at.
    clickIndicator(7, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (std::vector<int>{6, 7}));
}

// Ctrl clicks toggle single rows, and marks() lists them ascending whatever the click order. A
// plain click clears all marks; Shift then marks 2..6 and moves to 6.
TEST_F(Grid, CtrlAndShiftClicksOnCellsMarkAndAPlainClickClears) {
    data.open(products(8));
    clickCell(5, Qt::ControlModifier);
    clickCell(1, Qt::ControlModifier);
    clickCell(3, Qt::ControlModifier);
    EXPECT_EQ(marks(), (std::vector<int>{1, 3, 5}));  // kept in data set order
    clickCell(3, Qt::ControlModifier);
    EXPECT_EQ(marks(), (std::vector<int>{1, 5}));

    clickCell(2);
    EXPECT_TRUE(marks().empty());  // and marks nothing
    clickCell(6, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(data.currentIndex(), 6);
}

// Starting from a click on 1, Shift+Down twice marks 1..3. A plain Up clears the marks and moves
// to 2.
TEST_F(Grid, KeyboardMovesClearMarksAndShiftMovesExtendThem) {
    data.open(products(6));
    clickCell(1);
    key(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    key(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(marks(), (std::vector<int>{1, 2, 3}));
    key(grid.view(), Qt::Key_Up);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(data.currentIndex(), 2);
}

// Marks are {1, 3, 4}. Deleting row 3 drops its mark and shifts 4 to 3. Deleting row 0 shifts {1,
// 3} to {0, 2}. Reopening the data set and closing it both clear all marks.
TEST_F(Grid, MarksFollowDeletionsAndAreDroppedByReopen) {
    data.open(products(6));
    for (int row : {1, 3, 4}) grid.selectRow(row);
    data.moveTo(3);
    data.deleteCurrent();
    EXPECT_EQ(marks(), (std::vector<int>{1, 3}));  // 4 moved up to 3
    data.moveTo(0);
    data.deleteCurrent();
    EXPECT_EQ(marks(), (std::vector<int>{0, 2}));
    data.open(products(6));
    EXPECT_TRUE(marks().empty());
    grid.selectRow(2);
    data.close();
    EXPECT_TRUE(marks().empty());
}

// --- Ctrl+Delete ------------------------------------------------------------

TEST_F(Grid, CtrlDeleteAsksThenDeletesMarkedRowsLastToFirstOrTheCurrentRow) {
    // Row 2 is current in each case. With nothing marked the current row is deleted; with one mark
    // that row goes instead of the current one. Several marks change the question and are deleted
    // from the highest row down, so each lower row keeps its index. Cancel deletes nothing and
    // keeps the marks.
    const struct {
        const char* name;
        std::vector<int> marked;
        Answer answer;
        QString question;
        std::vector<QString> deleted;
    } cases[] = {
        {"nothing marked, OK", {}, Answer::OK, "Delete record?", {"2"}},
        {"nothing marked, Cancel", {}, Answer::Cancel, "Delete record?", {}},
        {"one marked", {4}, Answer::OK, "Delete record?", {"4"}},
        {"several marked", {0, 3, 5}, Answer::OK, "Delete all selected records?", {"5", "3", "0"}},
        {"several marked, Cancel", {0, 3}, Answer::Cancel, "Delete all selected records?", {}},
    };
    for (const auto& c : cases) {
        // Records are reset and one answer is queued per case, so each case sees only its own box.
        user.messages.clear();
        data.deleted.clear();
        data.open(products(6));
        data.moveTo(2);
        for (int row : c.marked) grid.selectRow(row);
        user.answers = {c.answer};
        key(grid.view(), Qt::Key_Delete, Qt::ControlModifier);

        // Exactly one confirmation box, with its caption, buttons, icon and owner all checked.
        ASSERT_EQ(user.messages.size(), 1u) << c.name;
        const platform::MessageRecord& box = user.messages[0];
        EXPECT_EQ(box.text, c.question) << c.name;
        EXPECT_EQ(box.caption, "Confirm") << c.name;
        EXPECT_EQ(box.buttons, platform::Buttons::OKCancel) << c.name;
        EXPECT_EQ(box.icon, platform::Icon::Question) << c.name;
        EXPECT_EQ(box.owner, &grid) << c.name;
        EXPECT_EQ(data.deleted, c.deleted) << c.name;
        EXPECT_EQ(grid.view()->model()->rowCount(), 6 - int(c.deleted.size())) << c.name;
        if (c.answer == Answer::OK) EXPECT_TRUE(marks().empty()) << c.name;
        else EXPECT_EQ(marks(), c.marked) << c.name;
    }
}

// Deleting the row with key "2" is refused. Working down from row 5, rows 5 and 4 go, then the
// refusal stops the rest, leaving rows 0 and 2 marked. An error box with the Stop icon follows,
// the quantities 1 + 2 + 3 + 4 leave 10, and redrawing is back on.
TEST_F(Grid, CtrlDeleteFailureShowsTheErrorAndKeepsTheRestMarked) {
    data.open(products(6));
    for (int row : {0, 2, 4, 5}) grid.selectRow(row);
    data.refuse = "2";
    key(grid.view(), Qt::Key_Delete, Qt::ControlModifier);

    EXPECT_EQ(data.deleted, (std::vector<QString>{"5", "4"}));
    EXPECT_EQ(marks(), (std::vector<int>{0, 2}));
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1].text, "记录被锁定.");
    EXPECT_EQ(user.messages[1].icon, platform::Icon::Stop);
    EXPECT_EQ(grid.view()->model()->rowCount(), 4);
    EXPECT_EQ(grid.footerText(qtyCol), "10");  // 1 + 2 + 3 + 4
    EXPECT_TRUE(grid.view()->updatesEnabled());
}

// An empty grid asks nothing on Ctrl+Delete, and Delete without Ctrl neither asks nor deletes even
// when rows exist.
TEST_F(Grid, CtrlDeleteOnAnEmptyGridAsksNothing) {
    data.open({});
    key(grid.view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(user.messages.empty());
    key(grid.view(), Qt::Key_Delete);  // without Ctrl, never
    data.open(products(2));
    key(grid.view(), Qt::Key_Delete);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(data.deleted.empty());
}

// --- sort markers -----------------------------------------------------------

TEST_F(Grid, TitleClicksToggleTheSortMarkerAndNeverReorderRows) {
    // The rows are out of key order on purpose. Three title clicks cycle Ascending, Descending,
    // Ascending while the rows stay b, a, c. A click on another title clears this marker unless
    // Ctrl is held.
    data.open({product("b", 2.0), product("a", 1.0), product("c", 3.0)});
    EXPECT_EQ(grid.sortMarker(keyCol), SortMarker::None);
    const SortMarker expected[] = {SortMarker::Ascending, SortMarker::Descending, SortMarker::Ascending};
    for (SortMarker marker : expected) {
        clickTitle(keyCol);
        EXPECT_EQ(grid.sortMarker(keyCol), marker);
    }
    EXPECT_EQ(grid.cellText(0, keyCol), "b");
    EXPECT_EQ(grid.cellText(1, keyCol), "a");
    EXPECT_EQ(grid.cellText(2, keyCol), "c");

    clickTitle(qtyCol);
    EXPECT_EQ(grid.sortMarker(qtyCol), SortMarker::Ascending);
    EXPECT_EQ(grid.sortMarker(keyCol), SortMarker::None);
    clickTitle(keyCol, Qt::ControlModifier);  // Ctrl keeps the other markers
    EXPECT_EQ(grid.sortMarker(keyCol), SortMarker::Ascending);
    EXPECT_EQ(grid.sortMarker(qtyCol), SortMarker::Ascending);
}

// --- widths -----------------------------------------------------------------

TEST_F(Grid, ColumnsTakeTheirWidthsOrTheDefault) {
    // The widths come from columns(); the -1 of 利润 gives the default width.
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.columnWidth(qtyCol), 55);
    EXPECT_EQ(grid.columnWidth(profitCol), grid.defaultColumnWidth());
}

// At each grid width the column widths must add up exactly to the viewport width, with no pixel
// lost to rounding. 名称 to 编号 must stay near 80 / 50 = 1.6, and no horizontal scroll bar appears.
TEST_F(Grid, FittedColumnsFillTheWidthExactlyInProportion) {
    grid.setFitColumnsToWidth(true);
    for (int width : {700, 913, 400}) {
        grid.resize(width, 300);
        QApplication::processEvents();
        int total = 0;
        for (int c = 0; c < int(grid.columns().size()); ++c) total += grid.columnWidth(c);
        EXPECT_EQ(total, grid.view()->viewport()->width()) << width;
        // 名称 (80) against 编号 (50)
        EXPECT_NEAR(double(grid.columnWidth(1)) / grid.columnWidth(0), 80.0 / 50.0, 0.05) << width;
    }
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
}

// --- events -----------------------------------------------------------------

TEST_F(Grid, CellClickComesAfterTheRowIsCurrentAndDoubleClickOnCells) {
    // onCellClick records the current row at call time, proving the row is already current. A
    // keyboard move fires no click. Press, release, double-click, release fires one double-click
    // on row 1; a double-click on the indicator fires none.
    data.open(products(4));
    std::vector<std::pair<int, int>> clicks;  // current row, column
    int doubleClicks = 0;
    grid.onCellClick = [&](int col) { clicks.emplace_back(data.currentIndex(), col); };
    grid.onDblClick = [&] { ++doubleClicks; };

    click(cells(), cellPoint(2, 3));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, 3}}));
    key(grid.view(), Qt::Key_Down);  // a keyboard move is no click
    EXPECT_EQ(clicks.size(), 1u);

    const QPoint p = cellPoint(1);
    mouse(cells(), QEvent::MouseButtonPress, p);
    mouse(cells(), QEvent::MouseButtonRelease, p);
    mouse(cells(), QEvent::MouseButtonDblClick, p);
    mouse(cells(), QEvent::MouseButtonRelease, p);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(data.currentIndex(), 1);

    mouse(grid.indicator()->viewport(), QEvent::MouseButtonDblClick, indicatorPoint(3));
    EXPECT_EQ(doubleClicks, 1);
}

// An exception from a handler must not escape the event: it appears as one message box with the
// Stop icon.
TEST_F(Grid, AHandlersErrorGoesToTheErrorBox) {
    data.open(products(2));
    grid.onDblClick = [] { throw EConvertError("'' is not a valid floating point value"); };
    mouse(cells(), QEvent::MouseButtonDblClick, cellPoint(0));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].icon, platform::Icon::Stop);
}

// A right press followed by the context-menu event shows the menu and leaves row 0 current.
TEST_F(Grid, RightClickShowsThePopupMenuAndMovesNothing) {
    data.open(products(4));
    QMenu menu;
    menu.addAction("销售商品");
    grid.setPopupMenu(&menu);
    const QPoint p = cellPoint(3);
    mouse(cells(), QEvent::MouseButtonPress, p, {}, Qt::RightButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, p, cells()->mapToGlobal(p));
    QApplication::sendEvent(cells(), &event);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(data.currentIndex(), 0);
    menu.close();
}

// While updates are suspended the footer still follows the changes. Of quantities 1..5, deleting 5
// and 1 leaves 2 + 3 + 4, and appending 100 makes 109. endUpdate re-enables redrawing and shows
// four rows with the appended row current.
TEST_F(Grid, SuspendedRedrawingCatchesUpAtTheEnd) {
    data.open(products(5));
    grid.beginUpdate();
    EXPECT_FALSE(grid.view()->updatesEnabled());
    data.moveTo(4);
    data.deleteCurrent();
    data.moveTo(0);
    data.deleteCurrent();
    data.append(product("x", 100.0));
    EXPECT_EQ(grid.footerText(qtyCol), "109");  // 2 + 3 + 4 + 100
    grid.endUpdate();
    EXPECT_TRUE(grid.view()->updatesEnabled());
    EXPECT_EQ(grid.view()->model()->rowCount(), 4);
    EXPECT_EQ(grid.cellText(3, keyCol), "x");
    EXPECT_EQ(viewRow(), 3);
}

}  // namespace
