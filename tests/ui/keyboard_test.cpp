// The keyboard in every window as on the desktop: a field that the keyboard
// or its window's opening gives the focus has its text selected, so typing
// replaces it, while a click places the cursor; Enter presses the focused push
// button and does in a field what it always did there.
#include "tests/ui/AppFixture.h"
#include "tests/ui/Keys.h"

#include "platform/DBChart.h"
#include "platform/DBGridEh.h"
#include "purchasing/XzspUnit.h"
#include "reports/XstjUnit.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"
#include "stock/KcglUnit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// The two products' sales lie in December 2013 and January 2014.
const char* kStore =
    "insert into jxc (商品编号,商品名称,进货单价,进货数量,进货金额,库存数量,销售数量,销售金额) values "
    "('P1','螺丝',6,5,30,5,0,0),('P2','胶水',2,8,16,8,0,0);"
    "insert into xsmx (商品编号,商品名称,销售日期,销售数量,销售金额) values "
    "('P1','螺丝','2014-01-05 00:00:00',1,10),('P2','胶水','2014-01-20 00:00:00',1,4),"
    "('P2','胶水','2013-12-31 00:00:00',1,7);"
    "update kcbj set 库存报警数=10;";

QLineEdit* editOf(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit;
    return field->findChild<QLineEdit*>();  // a date picker's own line
}

QString textOf(QWidget* field) { return editOf(field)->text(); }
QString selectionOf(QWidget* field) { return editOf(field)->selectedText(); }

QWidget* focused() { return QApplication::focusWidget(); }

// Keys go where the window system sends them: to the widget with the focus.
void typeHere(const QString& text) { keys::type(focused(), text); }

void strokeHere(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        // A press that closed its window leaves the release nowhere to go.
        if (QWidget* here = focused()) QApplication::sendEvent(here, &event);
    }
}

// A left click as the desktop delivers it: the focus first, then the press
// and the release at `x` pixels into the field's text line.
void click(QWidget* field, int x) {
    QLineEdit* line = editOf(field);
    line->setFocus(Qt::MouseFocusReason);
    const QPointF at(x, line->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, line->mapToGlobal(at), Qt::LeftButton, held, {});
        QApplication::sendEvent(line, &event);
    }
}

class Keyboard : public AppFixture {
protected:
    void fillStore() override { store->exec(QString::fromUtf8(kStore)); }

    void SetUp() override {
        AppFixture::SetUp();
        XstjForm->today = [] { return QDate(2014, 1, 20); };
    }

    // Opens a window by `command`; once the desktop has made it the active
    // window, `act` plays the user in it.
    void inWindow(const std::function<void()>& command, const std::function<void()>& act) {
        bool acted = false;
        user.onModal = [&](QWidget*) {
            QApplication::processEvents();
            act();
            acted = true;
        };
        command();
        user.onModal = nullptr;
        EXPECT_TRUE(acted);
        // The main window is the active one again, as the desktop makes it.
        MainForm->activateWindow();
        QApplication::processEvents();
    }

    QString texts() const {
        QStringList out;
        for (const auto& m : user.messages) out << m.text;
        return out.join(u'|');
    }
};

// ---- selection when the keyboard or the window gives the focus -------------

struct Opening {
    const char* window;
    std::function<void()> command;
    std::function<QWidget*()> field;  // the field that takes the focus
    const char* shown;                // its text as the window opens
    const char* typed;
};

TEST_F(Keyboard, TheFieldThatTakesTheFocusWhenAWindowOpensIsReplacedByTyping) {
    const Opening cases[] = {
        {"库存管理", [] { MainForm->SpeedButton3->click(); }, [] { return KcglForm->Edit1; }, "10", "5"},
        {"销售统计", [] { MainForm->N7->trigger(); }, [] { return XstjForm->ComboBox1; }, "2014", "2013"},
        {"进货管理 修改", [] { MainForm->N2->trigger(); }, [] { return XzspForm->Edit1; }, "P1", "P7"},
    };
    for (const Opening& c : cases) {
        SCOPED_TRACE(c.window);
        QString shown, selected, held;
        QWidget* took = nullptr;
        inWindow(c.command, [&] {
            took = focused();
            shown = textOf(c.field());
            selected = selectionOf(c.field());
            typeHere(QString::fromUtf8(c.typed));
            held = textOf(c.field());
        });
        EXPECT_EQ(took, c.field());
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(selected, QString::fromUtf8(c.shown));
        EXPECT_EQ(held, QString::fromUtf8(c.typed));
    }
}

TEST_F(Keyboard, AThresholdTypedOverTheSavedOneIsStoredAsTyped) {
    inWindow([] { MainForm->SpeedButton3->click(); },
             [] {
                 typeHere("5");
                 KcglForm->SpeedButton1->click();
             });
    EXPECT_EQ(store->scalar("select 库存报警数 from kcbj"), "5.0");
    EXPECT_EQ(texts(), "库存报警设置成功！");
}

TEST_F(Keyboard, AWindowThatComesBackSelectsTheFieldThatHadTheFocus) {
    // The main window's search field, typed into, then left for the
    // statistics window.
    MainForm->Edit1->setFocus(Qt::MouseFocusReason);
    keys::type(MainForm->Edit1, "P");
    inWindow([] { MainForm->N7->trigger(); }, [] {});
    EXPECT_EQ(focused(), MainForm->Edit1);
    EXPECT_EQ(selectionOf(MainForm->Edit1), "P");
    typeHere("X");
    EXPECT_EQ(MainForm->Edit1->text(), "X");
}

TEST_F(Keyboard, ADatePickerTakesTheFocusWithItsFirstPartSelectedAsOftenAsItsWindowOpens) {
    QDateEdit* date = XsspForm->DateTimePicker1;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QWidget* took = nullptr;
        QString first, selected, back;
        inWindow([] { MainForm->SpeedButton9->click(); },
                 [&] {
                     took = focused();
                     first = date->sectionText(date->sectionAt(0));
                     selected = selectionOf(date);
                     // Out to the price and back: Backtab selects the last part.
                     strokeHere(Qt::Key_Tab);
                     strokeHere(Qt::Key_Backtab);
                     back = selectionOf(date);
                 });
        EXPECT_EQ(took, date);
        EXPECT_EQ(selected, first);
        EXPECT_EQ(back, date->sectionText(date->sectionAt(date->sectionCount() - 1)));
    }
}

// The sale window in correction mode, opened by 修改 of the sales detail
// window on its current line; `act` plays the user in it.
void inCorrection(platform::ScriptedInteraction& user, const std::function<void()>& act) {
    bool acted = false;
    user.onModal = [&](QWidget* window) {
        QApplication::processEvents();
        if (window == XsmxForm) {
            XsmxForm->SpeedButton4->click();
        } else {
            act();
            acted = true;
        }
    };
    MainForm->SpeedButton10->click();
    user.onModal = nullptr;
    EXPECT_TRUE(acted);
    MainForm->activateWindow();
    QApplication::processEvents();
}

struct Reopening {
    const char* window;
    std::function<void(const std::function<void()>&)> open;  // runs its argument in the window
    std::function<void()> leave;                             // the mouse's way out, from another control
    std::function<QWidget*()> first;                         // the first control of the tab order
};

TEST_F(Keyboard, AWindowOpenedAgainStartsOnItsFirstControlWithItsTextSelected) {
    // Lines whole enough to be corrected.
    store->exec("update xsmx set 销售单价 = 销售金额");
    XsmxForm->Button2->click();
    const auto opened = [this](std::function<void()> command) {
        return [this, command](const std::function<void()>& act) { inWindow(command, act); };
    };
    const auto clickButton = [](QAbstractButton* b) {
        b->setFocus(Qt::MouseFocusReason);  // as a push button takes a click
        b->click();
    };
    const Reopening cases[] = {
        {"销售商品, sold with the mouse", opened([] { MainForm->SpeedButton9->click(); }),
         [&] { clickButton(XsspForm->SpeedButton1); }, [] { return XsspForm->DateTimePicker1; }},
        {"修改 of a sales line, with the mouse", [this](const auto& act) { inCorrection(user, act); },
         [&] { clickButton(XsspForm->SpeedButton2); }, [] { return XsspForm->DateTimePicker1; }},
        {"进货管理 修改, left from the remark", opened([] { MainForm->N2->trigger(); }),
         [] {
             click(XzspForm->Edit11, 1);
             XzspForm->SpeedButton2->click();
         },
         [] { return XzspForm->Edit1; }},
        {"新增商品, saved from the supplier", opened([] { MainForm->SpeedButton8->click(); }),
         [] {
             click(XzspForm->Edit9, 1);
             typeHere("厂");
             XzspForm->SpeedButton1->click();
             XzspForm->SpeedButton2->click();
         },
         [] { return XzspForm->Edit1; }},
        {"销售明细, left from the grid", opened([] { MainForm->SpeedButton10->click(); }),
         [] {
             XsmxForm->DBGridEh1->setFocus(Qt::MouseFocusReason);
             XsmxForm->SpeedButton3->click();
         },
         [] { return XsmxForm->Edit1; }},
    };
    for (const Reopening& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* firstTook = nullptr;
        c.open([&] {
            firstTook = focused();
            c.leave();
        });
        for (int opening = 2; opening <= 3; ++opening) {
            SCOPED_TRACE(opening);
            QWidget* took = nullptr;
            QString selected, whole;
            c.open([&] {
                took = focused();
                // A button, say, has no text to select.
                if (took && editOf(took)) {
                    selected = selectionOf(took);
                    auto* date = qobject_cast<QDateEdit*>(took);
                    whole = date ? date->sectionText(date->sectionAt(0)) : textOf(took);
                }
                c.leave();
            });
            EXPECT_EQ(took, firstTook);
            EXPECT_EQ(took, c.first());
            EXPECT_EQ(selected, whole);
        }
    }
    // None of the ways out failed.
    QStringList told;
    for (const auto& m : user.messages) told << m.text;
    told.removeAll("销售商品成功！");
    told.removeAll("修改商品成功！");
    EXPECT_EQ(told, QStringList());
}

struct Reason {
    const char* name;
    Qt::FocusReason reason;
    bool selects;
};

TEST_F(Keyboard, EveryFocusButTheMouseAndAPopUpSelectsTheWholeText) {
    const Reason reasons[] = {
        {"Tab", Qt::TabFocusReason, true},
        {"Backtab", Qt::BacktabFocusReason, true},
        {"shortcut", Qt::ShortcutFocusReason, true},
        {"window activation", Qt::ActiveWindowFocusReason, true},
        {"the program", Qt::OtherFocusReason, true},
        {"mouse", Qt::MouseFocusReason, false},
        {"pop-up closed", Qt::PopupFocusReason, false},
    };
    auto check = [&reasons](QWidget* field, QWidget* elsewhere) {
        for (const Reason& r : reasons) {
            SCOPED_TRACE(std::string(r.name) + " into " + textOf(field).toStdString());
            elsewhere->setFocus(Qt::MouseFocusReason);
            editOf(field)->setCursorPosition(1);
            field->setFocus(r.reason);
            ASSERT_EQ(focused(), field);
            EXPECT_EQ(selectionOf(field), r.selects ? textOf(field) : QString());
            EXPECT_EQ(editOf(field)->cursorPosition(), r.selects ? textOf(field).size() : 1);
        }
    };
    inWindow([] { MainForm->N2->trigger(); },
             [&] {
                 check(XzspForm->Edit2, XzspForm->Edit1);  // text
                 check(XzspForm->Edit6, XzspForm->Edit1);  // number, with its key filter
                 check(XzspForm->Edit8, XzspForm->Edit1);  // read-only
             });
    inWindow([] { MainForm->N7->trigger(); }, [&] { check(XstjForm->ComboBox3, XstjForm->ComboBox1); });
}

TEST_F(Keyboard, AClickPlacesTheCursorWhereItFallsAndTypingInsertsThere) {
    QString selected, held;
    inWindow([] { MainForm->N2->trigger(); },
             [&] {
                 click(XzspForm->Edit2, 1);  // before the first character of 螺丝
                 selected = selectionOf(XzspForm->Edit2);
                 typeHere("M");
                 held = XzspForm->Edit2->text();
             });
    EXPECT_EQ(selected, "");
    EXPECT_EQ(held, "M螺丝");
}

// The windows' reactions to key releases see the text that replaced the selection.
TEST_F(Keyboard, SaleFiguresFollowTextTypedOverTheSelection) {
    QStringList amounts;
    QString quantity;
    inWindow([] { MainForm->SpeedButton9->click(); },
             [&] {
                 strokeHere(Qt::Key_Tab);  // 销售单价 "0"
                 typeHere("12");
                 amounts << XsspForm->Edit4->text();
                 strokeHere(Qt::Key_Tab);  // 折扣 "10"
                 typeHere("5");
                 amounts << XsspForm->Edit4->text();
                 strokeHere(Qt::Key_Tab);  // 销售数量 "1"
                 typeHere("3");
                 amounts << XsspForm->Edit4->text();
                 strokeHere(Qt::Key_Backtab);
                 strokeHere(Qt::Key_Backtab);  // 销售单价 "12"
                 typeHere("2");
                 amounts << XsspForm->Edit4->text();
                 // Over the stock: the quantity goes back to 1 with the message.
                 strokeHere(Qt::Key_Tab);
                 strokeHere(Qt::Key_Tab);
                 typeHere("9");
                 quantity = XsspForm->Edit2->text();
                 amounts << XsspForm->Edit4->text();
             });
    EXPECT_EQ(amounts, QStringList({"12", "6", "18", "3", "1"}));
    EXPECT_EQ(quantity, "1");
    EXPECT_EQ(texts(), "库存不足，请重新输入！");

    // Opened again, the window starts on its date as the first time, with
    // the quantity "1" once more and the discount 5 it kept.
    amounts.clear();
    inWindow([] { MainForm->SpeedButton9->click(); },
             [&] {
                 strokeHere(Qt::Key_Tab);  // 销售单价 "0"
                 typeHere("4");
                 strokeHere(Qt::Key_Tab);
                 strokeHere(Qt::Key_Tab);  // 销售数量 "1"
                 typeHere("2");
                 quantity = XsspForm->Edit2->text();
                 amounts << XsspForm->Edit4->text();
             });
    EXPECT_EQ(quantity, "2");
    EXPECT_EQ(amounts, QStringList({"4"}));
    EXPECT_EQ(user.messages.size(), 1u);
}

TEST_F(Keyboard, PurchaseAmountFollowsTextTypedOverTheSelectionAndThePointRuleHolds) {
    QStringList amounts, prices;
    QString code;
    inWindow([] { MainForm->N2->trigger(); },
             [&] {
                 typeHere("P3");  // 商品编号 "P1"
                 code = XzspForm->Edit1->text();
                 for (int i = 0; i < 6; ++i) strokeHere(Qt::Key_Tab);  // 进货单价 "6"
                 typeHere("3.5");
                 amounts << XzspForm->Edit8->text();
                 strokeHere(Qt::Key_Tab);  // 进货数量 "5"
                 typeHere("2");
                 amounts << XzspForm->Edit8->text();
                 strokeHere(Qt::Key_Backtab);  // 进货单价 "3.5", wholly selected
                 typeHere(".");                // refused: the text holds a point
                 prices << XzspForm->Edit6->text() << selectionOf(XzspForm->Edit6);
                 typeHere("7");
                 prices << XzspForm->Edit6->text();
                 amounts << XzspForm->Edit8->text();
             });
    EXPECT_EQ(code, "P3");
    EXPECT_EQ(amounts, QStringList({"17.5", "7", "14"}));
    EXPECT_EQ(prices, QStringList({"3.5", "3.5", "7"}));
}

// ---- the decimal key of a layout that writes "," ---------------------------

// Keys of the keypad under a German or Russian layout: the decimal key sends ",".
void keypadHere(const QString& keys) {
    for (QChar c : keys) {
        const int key = c == u',' ? Qt::Key_Comma : Qt::Key_0 + (c.unicode() - u'0');
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::KeypadModifier, QString(c));
            QApplication::sendEvent(focused(), &event);
        }
    }
}

struct NumberField {
    const char* name;
    std::function<void()> command;
    std::function<QLineEdit*()> field;
    std::function<QString()> figure;  // what the window worked out from it
    const char* worked;
};

TEST_F(Keyboard, TheKeypadDecimalKeyOfACommaLayoutEntersAPointInEveryNumberField) {
    const NumberField cases[] = {
        {"进货单价", [] { MainForm->N2->trigger(); }, [] { return XzspForm->Edit6; },
         [] { return XzspForm->Edit8->text(); }, "12.5"},  // × 进货数量 5
        {"进货数量", [] { MainForm->N2->trigger(); }, [] { return XzspForm->Edit7; },
         [] { return XzspForm->Edit8->text(); }, "15"},  // × 进货单价 6
        {"销售单价", [] { MainForm->SpeedButton9->click(); }, [] { return XsspForm->Edit1; },
         [] { return XsspForm->Edit4->text(); }, "2.5"},  // × 销售数量 1
        {"销售数量", [] { MainForm->SpeedButton9->click(); }, [] { return XsspForm->Edit2; },
         [] { return XsspForm->Edit2->text(); }, "2.5"},  // within the stock of 5
        {"库存报警数", [] { MainForm->SpeedButton3->click(); }, [] { return KcglForm->Edit1; },
         [] { return KcglForm->Edit1->text(); }, "2.5"},  // passes the threshold check
    };
    for (const NumberField& c : cases) {
        SCOPED_TRACE(c.name);
        QString typed, worked;
        inWindow(c.command, [&] {
            c.field()->setFocus(Qt::TabFocusReason);
            keypadHere("2,5");
            typed = c.field()->text();
            worked = c.figure();
            // Neither a second decimal key nor a typed comma adds a point.
            keypadHere(",");
            typeHere(",");
        });
        EXPECT_EQ(typed, "2.5");
        EXPECT_EQ(c.field()->text(), "2.5");
        EXPECT_EQ(worked, QString::fromUtf8(c.worked));
    }
    EXPECT_EQ(texts(), "");
}

// ---- Enter -------------------------------------------------------------------

struct EnterCase {
    const char* button;
    std::function<void()> command;  // opens the window; none for the main window
    std::function<void()> prepare;  // fills the fields the button reads
    std::function<QPushButton*()> target;
    std::function<QString()> effect;  // what the button's handler changed
    const char* before;
    const char* after;
};

QString bars(const DBChart* chart) {
    QStringList out;
    for (const DBChart::Bar& b : chart->bars()) out << QString("%1:%2").arg(b.x).arg(b.y);
    return out.join(u' ');
}

QString rowCount(TADOQuery& query) { return QString::number(query.RecordCount()); }

TEST_F(Keyboard, EnterAndKeypadEnterPressTheFocusedPushButton) {
    const EnterCase cases[] = {
        {"销售统计 查询销售额 (days)", [] { MainForm->N7->trigger(); },
         [] {
             XstjForm->ComboBox1->setEditText("2013");
             XstjForm->ComboBox2->setEditText("12");
         },
         [] { return XstjForm->Button1; }, [] { return bars(XstjForm->DBChart1); }, "5:10 20:4", "31:7"},
        {"销售统计 查询销售额 (months)", [] { MainForm->N7->trigger(); },
         [] { XstjForm->ComboBox3->setEditText("2013"); }, [] { return XstjForm->Button2; },
         [] { return bars(XstjForm->DBChart2); }, "1:14", "12:7"},
        {"销售明细 查询", [] { MainForm->SpeedButton10->click(); }, [] { XsmxForm->Edit1->setText("P2"); },
         [] { return XsmxForm->Button1; }, [] { return rowCount(XsmxForm->ADOQuery1); }, "3", "2"},
        {"销售明细 刷新", [] { MainForm->SpeedButton10->click(); },
         [] {
             XsmxForm->Edit1->setText("P1");
             XsmxForm->Button1->click();
             XsmxForm->Edit1->clear();
         },
         [] { return XsmxForm->Button2; }, [] { return rowCount(XsmxForm->ADOQuery1); }, "1", "3"},
        {"主窗口 查询", nullptr, [] { MainForm->Edit1->setText("P2"); }, [] { return MainForm->Button1; },
         [] { return rowCount(MainForm->ADOQuery1); }, "2", "1"},
        {"主窗口 刷新", nullptr,
         [] {
             MainForm->Edit1->setText("P2");
             MainForm->Button1->click();
         },
         [] { return MainForm->Button2; }, [] { return rowCount(MainForm->ADOQuery1); }, "1", "2"},
        {"销售管理 销售", [] { MainForm->SpeedButton9->click(); }, [] {}, [] { return XsspForm->SpeedButton1; },
         [this] { return store->scalar("select count(*) from xsmx"); }, "3", "4"},
    };
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } enters[] = {{"Enter", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& enter : enters) {
        for (const EnterCase& c : cases) {
            SCOPED_TRACE(std::string(enter.name) + " on " + c.button);
            QString before, after;
            const auto act = [&] {
                c.prepare();
                before = c.effect();
                c.target()->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(focused(), c.target());
                strokeHere(enter.key, enter.modifiers);
                after = c.effect();
            };
            if (c.command) inWindow(c.command, act);
            else act();
            EXPECT_EQ(before, QString::fromUtf8(c.before));
            EXPECT_EQ(after, QString::fromUtf8(c.after));
        }
        // Back to the store as it began.
        store->exec("delete from xsmx where rowid > 3");
        MainForm->Button2->click();
        XsmxForm->Button2->click();
    }
}

TEST_F(Keyboard, EnterInAFieldPressesNoButtonAndItsReleaseStillCounts) {
    // Sale window: Enter in the quantity runs the stock check first; a
    // quantity the stock does not cover is reset and nothing is sold.
    inWindow([] { MainForm->SpeedButton9->click(); },
             [] {
                 XsspForm->Edit2->setFocus(Qt::MouseFocusReason);
                 XsspForm->Edit2->setText("9");
                 strokeHere(Qt::Key_Return);
                 EXPECT_EQ(XsspForm->Edit2->text(), "1");
                 EXPECT_TRUE(XsspForm->isVisible());
             });
    EXPECT_EQ(store->scalar("select count(*) from xsmx"), "3");
    EXPECT_EQ(texts(), "库存不足，请重新输入！");
    user.messages.clear();

    // Statistics: Enter in a year does not query; a listed year becomes the chosen item.
    QString days, year;
    inWindow([] { MainForm->N7->trigger(); },
             [&] {
                 XstjForm->ComboBox1->setEditText("2015");
                 strokeHere(Qt::Key_Return);
                 days = bars(XstjForm->DBChart1);
                 year = QString::number(XstjForm->ComboBox1->currentIndex());
             });
    EXPECT_EQ(days, "5:10 20:4");
    EXPECT_EQ(year, "1");

    // Product entry: the purchase amount follows the release; nothing is saved.
    QString amount;
    inWindow([] { MainForm->N2->trigger(); },
             [&] {
                 XzspForm->Edit7->setFocus(Qt::TabFocusReason);
                 XzspForm->Edit7->setText("3");
                 strokeHere(Qt::Key_Return);
                 amount = XzspForm->Edit8->text();
             });
    EXPECT_EQ(amount, "18");
    EXPECT_EQ(store->scalar("select 进货数量 from jxc where 商品编号='P1'"), "5.0");

    // Main window: Enter in a search field searches, as a scanner's Enter
    // after a code; it presses no button and shows no box.
    MainForm->Edit1->setFocus(Qt::MouseFocusReason);
    MainForm->Edit1->setText("P2");
    ASSERT_EQ(focused(), MainForm->Edit1);
    strokeHere(Qt::Key_Return);
    EXPECT_EQ(MainForm->ADOQuery1.RecordCount(), 1);
    EXPECT_TRUE(user.messages.empty());
}

}  // namespace
