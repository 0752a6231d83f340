// A barcode scanner at the counter types the code and Enter into 商品编号:
// 查询 runs, the one product of that code becomes current, and Enter in the
// grid sells it.
#include "tests/ui/AppFixture.h"
#include "tests/ui/Keys.h"

#include "platform/DBGridEh.h"
#include "sales/XsspUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const char* kProducts =
    "insert into jxc (商品编号,商品名称,商品规格,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,库存数量,库存金额) "
    "values ('6901','纯净水','550ml','2014-01-01 00:00:00',2,20,40,0,0,20,40),"
    "('69','螺丝','M6','2014-01-02 00:00:00',6,10,60,0,0,10,60),"
    "('6902','垫片','M6','2014-01-03 00:00:00',1.5,5,7.5,0,0,5,7.5),"
    "('6902','垫片','M8','2014-01-04 00:00:00',1.5,5,7.5,0,0,5,7.5)";

class Scan : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kProducts)); }
    void SetUp() override
    {
        AppFixture::SetUp();
        MainForm->activateWindow();
        QApplication::setActiveWindow(MainForm);
        QApplication::processEvents();
    }
    QWidget* gridView() const { return MainForm->DBGridEh1->view(); }
    QString currentCode() const { return MainForm->ADOQuery1.FieldByName(QStringLiteral("商品编号")).AsString(); }

    // A scan: the code typed into 商品编号, then Enter (the main keyboard's or the keypad's).
    void scan(QLineEdit* field, const QString& code, bool keypad = false)
    {
        field->setFocus();
        field->setText(code);
        QKeyEvent press(QEvent::KeyPress, keypad ? Qt::Key_Enter : Qt::Key_Return,
                        keypad ? Qt::KeypadModifier : Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
    }
};

TEST_F(Scan, AScannedCodeFindsItsProductAndEnterSellsIt)
{
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    scan(MainForm->Edit1, QStringLiteral("69"), true);
    // 查询 ran: every code holding 69; the one equal to it is current.
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
    EXPECT_EQ(currentCode(), "69");
    EXPECT_TRUE(gridView()->hasFocus());

    int shown = 0;
    user.onModal = [&](QWidget* w) {
        ASSERT_EQ(w, XsspForm);
        ++shown;
        EXPECT_EQ(XsspForm->Label18->text(), "69");
        // The field the window gives the keyboard to as it comes up.
        EXPECT_EQ(XsspForm->focusWidget(), XsspForm->Edit1);
        keys::type(XsspForm->Edit1, QStringLiteral("8"));
        EXPECT_EQ(XsspForm->Edit4->text().toStdString(), "8") << XsspForm->Edit1->text().toStdString();
        XsspForm->SpeedButton1->click();
    };
    keys::stroke(gridView(), Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back().text, "销售商品成功！");
    EXPECT_EQ(store->scalar(QStringLiteral("SELECT 销售单价 || ',' || 销售数量 FROM xsmx WHERE 商品编号 = '69'")), "8.0,1.0");
}

TEST_F(Scan, WithoutExactlyOneProductTheFieldKeepsTheFocusWithItsTextSelected)
{
    if (!MainForm->Edit1->isActiveWindow()) GTEST_SKIP() << "no keyboard focus on this platform";
    const struct {
        const char* name;
        int field;  // 0 = Edit1 (商品编号), 1 = Edit2 (商品名称)
        const char* text;
        int rows;
    } cases[] = {
        {"no product", 0, "7777", 0},
        {"two products of that code", 0, "6902", 2},
        {"a part of codes", 0, "690", 3},
        {"a name", 1, "垫片", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainForm->Edit1->clear();
        MainForm->Edit2->clear();
        QLineEdit* field = c.field == 0 ? MainForm->Edit1 : MainForm->Edit2;
        scan(field, QString::fromUtf8(c.text));
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), c.rows);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(user.modalShown.empty());
    }
}

TEST_F(Scan, EnterInEverySearchFieldRunsTheSearch)
{
    QLineEdit* fields[] = {MainForm->Edit1, MainForm->Edit2, MainForm->Edit3,
                           MainForm->Edit4, MainForm->Edit5, MainForm->Edit6};
    const char* texts[] = {"6901", "螺丝", "M8", "x", "x", "x"};
    const int rows[] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        for (QLineEdit* f : fields) f->clear();
        MainForm->Button2->click();
        ASSERT_EQ(MainForm->ADOQuery1.RecordCount(), 4);
        scan(fields[i], QString::fromUtf8(texts[i]));
        EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), rows[i]);
    }
}

}  // namespace
