// Every window reads the day and the time from the one clock, which the
// fixture pins: a test never depends on the day it runs.
#include "tests/ui/AppFixture.h"

#include "platform/DatePicker.h"
#include "platform/StatusBar.h"
#include "purchasing/XzspUnit.h"
#include "reports/XstjUnit.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>

namespace {

class Clock : public AppFixture {
protected:
    void fillStore() override {
        store->exec(QString::fromUtf8("insert into jxc (商品编号,进货单价,库存数量) values ('P1',2,5)"));
    }
};

TEST_F(Clock, EveryWindowTakesTodayFromThePinnedClock) {
    const QDate day = fixedNow().date();
    ASSERT_NE(day, QDate::currentDate());
    QStringList seen;
    user.onModal = [&](QWidget* window) {
        if (window == XzspForm) seen << "新增商品 " + XzspForm->DateTimePicker1->date().toString(Qt::ISODate);
        if (window == XsspForm) seen << "销售商品 " + XsspForm->DateTimePicker1->date().toString(Qt::ISODate);
        if (window == XsmxForm)
            seen << "销售明细 " + XsmxForm->DateTimePicker1->date().toString(Qt::ISODate) + " " +
                        XsmxForm->DateTimePicker2->date().toString(Qt::ISODate);
        if (window == XstjForm)
            seen << "销售统计 " + XstjForm->ComboBox1->currentText() + " " + XstjForm->ComboBox2->currentText() + " " +
                        XstjForm->ComboBox3->currentText();
    };
    MainForm->SpeedButton8->click();
    MainForm->SpeedButton9->click();
    MainForm->SpeedButton10->click();
    MainForm->N7->trigger();
    user.onModal = nullptr;
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(seen, QStringList({"新增商品 2025-05-20", "销售商品 2025-05-20", "销售明细 2025-05-20 2025-05-20",
                                 "销售统计 2025 5 2025"}));
    // The status bar clock and a date picker made just now.
    MainForm->Timer1Timer();
    EXPECT_EQ(MainForm->StatusBar1->panelText(1), " 今天是：2025年05月20日  09:30:15");
    TDateTimePicker picker;
    EXPECT_EQ(picker.date(), day);
}

}  // namespace
