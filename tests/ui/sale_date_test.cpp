// The sale window's date field as the user types into it: what is typed is
// the day the sale is stored with, or the sale is refused with a word before
// anything is written. Run in every locale the tests run in, two-digit
// years among them.
#include "tests/ui/AppFixture.h"

#include "platform/DatePicker.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The one product the sale window sells, with stock and sales set so a sale of it can be stored.
const char* kProduct =
    "insert into jxc (商品编号,商品名称,商品规格,商品型号,单位,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,"
    "销售利润,库存数量,库存金额,供货厂商,供货电话,备注) values "
    "('A1','螺丝','M6','不锈钢','个','2014-01-02 00:00:00',6,10,60,0,0,0,10,60,'','','')";

// One line dated 2014-03-01 for the correction test. A refused correction must leave exactly this
// date.
const char* kLine =
    "insert into xsmx (商品编号,商品名称,商品规格,商品型号,单位,销售日期,销售单价,销售数量,销售金额,销售利润,"
    "客户姓名,联系电话,详细地址,备注) values "
    "('A1','螺丝','M6','不锈钢','个','2014-03-01 00:00:00',10,1,10,4,'','','','')";

// Fills every date section that is not typed. For example, typing year 25 over 2015-06-30 gives
// 2025-06-30.
const QDate kToday(2015, 6, 30);

// Sends each character as a key press then release. '\b' becomes Key_Backspace; any other
// character uses its Unicode value as the key code, so '7' is 0x37, which equals Qt::Key_7.
void type(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
        const int code = c == u'\b' ? int(Qt::Key_Backspace) : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class SaleDate : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kProduct)); }
    void SetUp() override {
        AppFixture::SetUp();
        // Pins today so the untyped sections do not depend on the day the test runs.
        XsspForm->today = [] { return kToday; };
    }
    // scalar returns text, so counts are compared as strings.
    QString lineCount() const { return store->scalar("select count(*) from xsmx"); }
    // All message texts in order, so an extra or missing box fails the comparison.
    QStringList texts() const {
        QStringList out;
        for (const auto& m : user.messages) out << m.text;
        return out;
    }
};

TEST_F(SaleDate, TheDayTypedIsTheDayStoredOrTheSaleIsRefused) {
    const struct {
        const char* name;
        QDateTimeEdit::Section section;  // NoSection: the whole text
        const char* keys;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"a two-digit year", QDateTimeEdit::YearSection, "25", "2025-06-30 00:00:00"},
        {"a two-digit year of the last century", QDateTimeEdit::YearSection, "98", "1998-06-30 00:00:00"},
        {"a day", QDateTimeEdit::DaySection, "7", "2015-06-07 00:00:00"},
        {"month nought", QDateTimeEdit::MonthSection, "0", nullptr},
        {"day nought", QDateTimeEdit::DaySection, "0", nullptr},
    };
    // Sales stored so far. Each stored case adds one row, so the newest line's rowid equals this
    // count, as the query below assumes.
    int lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so texts() holds only this case's messages.
        user.messages.clear();
        int shown = 0;
        user.onModal = [&](QWidget* w) {
            // Any other modal window is left unanswered.
            if (w != XsspForm) return;
            ++shown;
            QDateEdit* date = XsspForm->DateTimePicker1;
            // The edit inside the date field, used to select all its text and to read back what
            // was typed.
            QLineEdit* field = date->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            date->setFocus();
            if (c.section == QDateTimeEdit::NoSection) field->selectAll();
            else date->setSelectedSection(c.section);
            type(date, QString::fromLatin1(c.keys));
            // Captured before the click, so a failure shows what the field held.
            const std::string typed = field->text().toStdString();
            XsspForm->SpeedButton1->click();
            if (c.stored) {
                EXPECT_EQ(texts(), QStringList{"销售商品成功！"}) << typed;
            } else {
                EXPECT_TRUE(XsspForm->isVisible()) << typed;
                EXPECT_EQ(texts(), QStringList{"销售日期不是有效的日期，请重新输入！"}) << typed;
                // A refused sale leaves the window open; it is closed here so the case ends with
                // it shut.
                XsspForm->close();
            }
        };
        MainForm->SpeedButton9->click();
        user.onModal = nullptr;
        // Exactly one showing per case; zero would mean the checks inside never ran.
        ASSERT_EQ(shown, 1);
        if (c.stored) ++lines;
        // Checked after every case, so a refused sale that still wrote a row fails here.
        ASSERT_EQ(lineCount(), QString::number(lines));
        if (c.stored)
            EXPECT_EQ(store->scalar(QStringLiteral("select 销售日期 from xsmx where rowid=%1").arg(lines)), c.stored);
    }
}

// A correction takes the day typed the same way, or is refused before
// anything is written.
TEST_F(SaleDate, ACorrectionTakesTheDayTypedOrIsRefused) {
    store->exec(QString::fromUtf8(kLine));
    // The line is inserted after the windows opened, so it appears only once the list is read
    // again.
    XsmxForm->Button2->click();  // 刷新: the line is read
    ASSERT_EQ(XsmxForm->ADOQuery1.RecordCount(), 1);
    const struct {
        const char* name;
        QDateTimeEdit::Section section;
        const char* keys;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"month nought", QDateTimeEdit::MonthSection, "0", nullptr},
        {"a day", QDateTimeEdit::DaySection, "7", "2014-03-07 00:00:00"},
    };
    // The cases run in order on the same line. The refused month leaves 2014-03-01, then typing 7
    // into the day gives 2014-03-07.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        int shown = 0;
        user.onModal = [&](QWidget* w) {
            if (w != XsspForm) return;
            ++shown;
            QDateEdit* date = XsspForm->DateTimePicker1;
            date->setFocus();
            date->setSelectedSection(c.section);
            type(date, QString::fromLatin1(c.keys));
            XsspForm->SpeedButton2->click();
            if (!c.stored) {
                EXPECT_TRUE(XsspForm->isVisible());
                EXPECT_EQ(texts(), QStringList{"销售日期不是有效的日期，请重新输入！"});
                XsspForm->close();
            }
        };
        // Selects the line SpeedButton4 opens for correction.
        XsmxForm->ADOQuery1.SetRecNo(1);
        XsmxForm->SpeedButton4->click();
        user.onModal = nullptr;
        ASSERT_EQ(shown, 1);
        // There is only one line, so the unfiltered select reads it.
        EXPECT_EQ(store->scalar("select 销售日期 from xsmx"), c.stored ? c.stored : "2014-03-01 00:00:00");
    }
}

// Leaving the field takes the day typed, where Qt would put the last day it
// could read back, or read a two-digit year as 19yy.
TEST(DatePicker, LeavingTheFieldTakesTheDayTyped) {
    TDateTimePicker picker;
    picker.setDate(kToday);
    QLineEdit* field = picker.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    picker.setSelectedSection(QDateTimeEdit::YearSection);
    // typedDate reads the field as typed: 25 in the year section of 2015-06-30 gives 2025-06-30.
    type(&picker, "25");
    EXPECT_EQ(picker.typedDate(), QDate(2025, 6, 30)) << field->text().toStdString();
    // Focus leaves by Tab; afterwards date() must hold the typed day, not Qt's reading of it.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&picker, &out);
    EXPECT_EQ(picker.date(), QDate(2025, 6, 30)) << field->text().toStdString();
}

}  // namespace
