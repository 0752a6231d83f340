// The main grid reads the cells of rows further down as they come into
// view. Rows the store can no longer give paint as empty cells in the
// grid's own colours: painting never fails, and the command that next
// reads such a row says why.
#include "tests/ui/AppFixture.h"

#include "core/Errors.h"
#include "platform/DBGridEh.h"

namespace {

constexpr int kProducts = 3000;  // beyond the rows read at the opening

class UnreadableRows : public AppFixture {
protected:
    void fillStore() override {
        store->exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                   "insert into jxc (商品编号, 商品名称, 库存数量) select 'P' || i, '货品', 1 from n; "
                                   "update kcbj set 库存报警数 = 5;")
                        .arg(kProducts));
    }
};

TEST_F(UnreadableRows, PaintAsEmptyCellsAndTheNextCommandSaysWhy) {
    DBGridEh& grid = *MainForm->DBGridEh1;
    ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), kProducts);
    // Another program takes the table away before the rows further down were read.
    store->exec(QStringLiteral("alter table jxc rename to jxc_gone"));
    const int row = 2500;
    const QColor own = row % 2 == 0 ? DBGridEh::oddRowColor() : DBGridEh::evenRowColor();
    for (int c = 0; c < int(grid.columns().size()); ++c) {
        EXPECT_EQ(grid.shownCellText(row, c), QString()) << c;
        // The stock alarm reads the row to colour it: it keeps the grid's colour.
        EXPECT_EQ(grid.cellBackground(row, c), own) << c;
    }
    EXPECT_FALSE(grid.grab().isNull());
    // The rows read at the opening still show.
    EXPECT_EQ(grid.shownCellText(0, 0), QStringLiteral("P1"));
    EXPECT_THROW(MainForm->ADOQuery1.cellText(row, 0), EDatabaseError);
    store->exec(QStringLiteral("alter table jxc_gone rename to jxc"));
}

}  // namespace
