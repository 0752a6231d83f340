// Bad input, as tables: each row says where it is typed or pasted, what, and
// what the program must do with it.
#include "tests/ui/AppFixture.h"

#include "core/ExactFigure.h"
#include "purchasing/XzspUnit.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

std::string s(const QString& t) { return t.toStdString(); }

// A key release in `w`, as any key after a paste gives one.
void keyRelease(QWidget* w) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// --- number fields ------------------------------------------------------------

const QString kLong(10000, u'1');

enum class Field { ProductPrice, ProductQuantity, SalePrice, SaleQuantity, Discount };
const struct {
    Field field;
    const char* where;
    const char* column;  // where an accepted input is stored; nullptr: nowhere
} kFields[] = {
    {Field::ProductPrice, "进货管理 进货单价 (Edit6), 保存", "进货单价"},
    {Field::ProductQuantity, "进货管理 进货数量 (Edit7), 保存", "进货数量"},
    {Field::SalePrice, "销售管理 销售单价 (Edit1), 销售", "销售单价"},
    {Field::SaleQuantity, "销售管理 销售数量 (Edit2), 销售", "销售数量"},
    {Field::Discount, "销售管理 折扣 (ComboBox1), 销售", nullptr},
};

// The error boxes an input can bring: the live computation's (or the line
// profit's) conversion error, and the column's refusal of the text.
enum class Box { NotANumber, NotANumberForTheColumn };

// What one input does in one field: the boxes, in order, and what is
// stored: the column's text afterwards, "" for a row added where the field
// has no column, nullptr for no row added.
struct Outcome {
    std::vector<Box> boxes;
    const char* stored;
};

constexpr Box kConv = Box::NotANumber;
constexpr Box kColumn = Box::NotANumberForTheColumn;
const Outcome kRefused = {{kConv, kColumn}, nullptr};

// Every input, and its outcome in each field, in the order of kFields.
const struct {
    const char* name;
    QString text;
    Outcome in[5];
} kNumbers[] = {
    {"pasted letters", QStringLiteral("abc"), {kRefused, kRefused, kRefused, kRefused, {{kConv}, ""}}},
    {"full-width digits", QStringLiteral("１２"), {kRefused, kRefused, kRefused, kRefused, {{kConv}, ""}}},
    {"too large", QStringLiteral("1E5000"), {kRefused, kRefused, kRefused, kRefused, {{kConv}, ""}}},
    {"10,000 digits", kLong, {kRefused, kRefused, kRefused, kRefused, {{kConv}, ""}}},
    {"minus five", QStringLiteral("-5"), {{{}, "-5.0"}, {{}, "-5.0"}, {{}, "-5.0"}, {{}, "-5.0"}, {{}, ""}}},
    {"blanks around", QStringLiteral(" 5 "), {{{}, "5.0"}, {{}, "5.0"}, {{}, "5.0"}, {{}, "5.0"}, {{}, ""}}},
    // A price or quantity left empty skips the live computation; an empty
    // quantity fails the line's profit; a discount cannot be empty.
    {"empty", QString(), {{{}, "<null>"}, {{}, "<null>"}, {{}, "<null>"}, {{kConv}, nullptr}, {{kConv}, ""}}},
    {"lone point", QStringLiteral("."), {{{}, "0.0"}, {{}, "0.0"}, {{}, "0.0"}, {{}, "0.0"}, {{}, ""}}},
};

QString boxText(Box box, const QString& text, const char* column) {
    if (box == Box::NotANumber) return "'" + text + "' is not a valid floating point value.";
    // Ends in a quote, which sorts before the full stop: the box adds none.
    return "'" + text + "' is not a valid floating point value for field '" + QString::fromUtf8(column) + "'";
}

class NumberFields : public AppFixture {
protected:
    void fillStore() override {
        store->exec(QStringLiteral(
            "INSERT INTO jxc (商品编号,商品名称,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,库存数量,库存金额) "
            "VALUES ('A1','螺丝','2014-01-02 00:00:00',6,10,60,5,50,5,30)"));
    }
    QString table(Field f) const { return f == Field::ProductPrice || f == Field::ProductQuantity ? "jxc" : "xsmx"; }
};

// Pasting bypasses the key filter. The next key release runs the live
// computation, then the button writes: a text that is no number gives the
// conversion error there and stores nothing; one the reading rule takes is
// stored as it reads.
TEST_F(NumberFields, EveryNumberFieldRefusesWhatIsNoNumberAndStoresWhatReadsAsOne) {
    int tried = 0;
    for (size_t field = 0; field < std::size(kFields); ++field)
        for (const auto& in : kNumbers) {
            const auto& f = kFields[field];
            const Outcome& outcome = in.in[field];
            SCOPED_TRACE(std::string(f.where) + " <- " + in.name);
            ++tried;
            user.messages.clear();
            const QString table = this->table(f.field);
            const QString before = store->scalar("SELECT count(*) FROM " + table);
            const bool product = table == "jxc";
            QWidget* window = product ? static_cast<QWidget*>(XzspForm) : XsspForm;
            int opened = 0;
            bool stayedOpen = false;
            user.onModal = [&](QWidget* w) {
                if (w != window) return;
                ++opened;
                switch (f.field) {
                    case Field::ProductPrice:
                        XzspForm->Edit6->setText(in.text), keyRelease(XzspForm->Edit6);
                        break;
                    case Field::ProductQuantity:
                        XzspForm->Edit7->setText(in.text), keyRelease(XzspForm->Edit7);
                        break;
                    case Field::SalePrice:
                        XsspForm->Edit1->setText(in.text), keyRelease(XsspForm->Edit1);
                        break;
                    case Field::SaleQuantity:
                        XsspForm->Edit2->setText(in.text), keyRelease(XsspForm->Edit2);
                        break;
                    case Field::Discount:
                        XsspForm->ComboBox1->setEditText(in.text);
                        break;  // its change recomputes
                }
                if (product) XzspForm->SpeedButton1->click();
                else XsspForm->SpeedButton1->click();
                stayedOpen = window->isVisible();
            };
            MainForm->ADOQuery1.First();
            if (product) MainForm->SpeedButton8->click();
            else MainForm->SpeedButton9->click();
            user.onModal = nullptr;
            ASSERT_EQ(opened, 1);

            std::vector<QString> boxes;
            for (const auto& b : user.messages)
                if (b.icon == platform::Icon::Stop) boxes.push_back(b.text);
            std::vector<QString> expected;
            for (Box box : outcome.boxes) expected.push_back(boxText(box, in.text, f.column));
            EXPECT_EQ(boxes.size(), expected.size()) << (boxes.empty() ? "" : s(boxes[0]).substr(0, 200));
            for (size_t i = 0; i < std::min(boxes.size(), expected.size()); ++i) {
                EXPECT_EQ(boxes[i].size(), expected[i].size());
                EXPECT_EQ(s(boxes[i].right(120)), s(expected[i].right(120)));
                EXPECT_EQ(boxes[i], expected[i]);
            }

            const bool stored = outcome.stored != nullptr;
            const int added = store->scalar("SELECT count(*) FROM " + table).toInt() - before.toInt();
            EXPECT_EQ(added, stored ? 1 : 0);
            EXPECT_EQ(stayedOpen, !stored || product) << "a refused write leaves the window open";
            if (stored && f.column) {
                const QString value = store->scalar("SELECT " + QString::fromUtf8(f.column) + " FROM " + table +
                                                    " ORDER BY rowid DESC LIMIT 1");
                EXPECT_EQ(s(value), outcome.stored);
            }
        }
    std::printf("[ number inputs tried: %d ]\n", tried);
}

// --- figures the books cannot hold ----------------------------------------------

// Where a figure is typed, and the window's button that writes it.
enum class Entry { Sale, SaleCorrection, NewProduct, ProductCorrection };

struct FigureCase {
    const char* name;
    Entry entry;
    const char* price;     // 销售单价 / 进货单价, typed last: the amount follows it
    const char* quantity;  // 销售数量 / 进货数量
    const char* amount;    // typed over the worked-out amount; nullptr: as worked out
    const char* refused;   // the figure named in the refusal; nullptr: written
};
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

class Figures : public AppFixture, public ::testing::WithParamInterface<FigureCase> {
protected:
    // A purchase price of 0 and a stock large enough for every sale below,
    // so only the figure itself can refuse it.
    void fillStore() override {
        store->exec(QStringLiteral(
            "INSERT INTO jxc (商品编号,商品名称,进货日期,进货单价,进货数量,进货金额,销售数量,销售金额,销售利润,库存数量,库存金额) "
            "VALUES ('A1','螺丝','2014-01-02 00:00:00',0,999999999999,0,5,50,50,999999999994,0);"
            "INSERT INTO xsmx (商品编号,商品名称,销售日期,销售单价,销售数量,销售金额,销售利润) "
            "VALUES ('A1','螺丝','2014-03-01 00:00:00',10,5,50,50)"));
    }
    QString books() const {
        return store->scalar(
            "SELECT group_concat(x, ';') FROM (SELECT quote(销售单价)||quote(销售数量)||quote(销售金额)||quote(销售利润) AS x "
            "FROM xsmx UNION ALL SELECT quote(进货单价)||quote(进货数量)||quote(进货金额)||quote(销售数量)||"
            "quote(销售金额)||quote(库存数量)||quote(库存金额) FROM jxc)");
    }
};

// A price, quantity or amount past 15 significant digits, or at 1e15 and
// above, is refused where it is typed, before anything is written, and the
// window stays open as typed; one just inside is written as typed.
TEST_P(Figures, AreRefusedPastWhatTheBooksHoldExactly) {
    const FigureCase& c = GetParam();
    const bool product = c.entry == Entry::NewProduct || c.entry == Entry::ProductCorrection;
    QWidget* window = product ? static_cast<QWidget*>(XzspForm) : XsspForm;
    const QString before = books();
    int opened = 0;
    bool stayedOpen = false;
    user.onModal = [&](QWidget* w) {
        if (w != window) return;
        ++opened;
        QLineEdit* price = product ? XzspForm->Edit6 : XsspForm->Edit1;
        QLineEdit* quantity = product ? XzspForm->Edit7 : XsspForm->Edit2;
        QLineEdit* amount = product ? XzspForm->Edit8 : XsspForm->Edit4;
        quantity->setText(QString::fromUtf8(c.quantity));
        price->setText(QString::fromUtf8(c.price));
        keyRelease(price);
        if (c.amount) amount->setText(QString::fromUtf8(c.amount));
        switch (c.entry) {
            case Entry::Sale:
                XsspForm->SpeedButton1->click();
                break;
            case Entry::SaleCorrection:
                XsspForm->SpeedButton2->click();
                break;
            case Entry::NewProduct:
                XzspForm->SpeedButton1->click();
                break;
            case Entry::ProductCorrection:
                XzspForm->SpeedButton3->click();
                break;
        }
        stayedOpen = window->isVisible();
        if (c.refused) {
            EXPECT_EQ(quantity->text(), QString::fromUtf8(c.quantity)) << "as typed";
        }
        window->close();
    };
    MainForm->ADOQuery1.First();
    switch (c.entry) {
        case Entry::Sale:
            MainForm->SpeedButton9->click();
            break;
        case Entry::SaleCorrection:
            XsmxForm->SpeedButton4->click();
            break;
        case Entry::NewProduct:
            MainForm->SpeedButton8->click();
            break;
        case Entry::ProductCorrection:
            MainForm->N2->trigger();
            break;
    }
    user.onModal = nullptr;
    ASSERT_EQ(opened, 1);

    std::vector<QString> boxes;
    for (const auto& b : user.messages)
        if (b.icon == platform::Icon::Stop) boxes.push_back(b.text);
    if (c.refused) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].startsWith(FigureBeyondBooks(QString::fromUtf8(c.refused)))) << s(boxes[0]);
        EXPECT_EQ(s(books()), s(before)) << "nothing written";
        EXPECT_TRUE(stayedOpen);
        return;
    }
    EXPECT_TRUE(boxes.empty()) << s(boxes.empty() ? QString() : boxes[0]);
    // Stored as typed: the newest row, or the one product corrected.
    const QString table = product ? "jxc" : "xsmx";
    const auto stored = [&](const char* column) {
        return store->scalar("SELECT " + QString::fromUtf8(column) + " FROM " + table + " ORDER BY rowid DESC LIMIT 1")
            .toDouble();
    };
    EXPECT_EQ(stored(product ? "进货单价" : "销售单价"), QString::fromUtf8(c.price).toDouble());
    EXPECT_EQ(stored(product ? "进货数量" : "销售数量"), QString::fromUtf8(c.quantity).toDouble());
    EXPECT_NE(s(books()), s(before));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, Figures,
    ::testing::Values(
        // 99999999999 × 99999999999: the amount worked out is 9.9999999998E21.
        FigureCase{"SaleAmountPastTheBound", Entry::Sale, "99999999999", "99999999999", nullptr, "销售金额"},
        FigureCase{"SaleOfA16DigitQuantity", Entry::Sale, "1", "1234567890123456", nullptr, "销售数量"},
        FigureCase{"SalePriceOf16SignificantDigits", Entry::Sale, "1.234567890123456", "1", nullptr, "销售单价"},
        FigureCase{"SaleAmountTypedAt1e15", Entry::Sale, "1", "1", "1000000000000000", "销售金额"},
        // 99999999 × 9999999 = 999999890000001, fifteen digits.
        FigureCase{"SaleJustInside", Entry::Sale, "99999999", "9999999", nullptr, nullptr},
        FigureCase{"SaleOf15SignificantDigits", Entry::Sale, "0.5", "99999999999.9999", nullptr, nullptr},
        FigureCase{"CorrectionAmountPastTheBound", Entry::SaleCorrection, "99999999999", "99999999999", nullptr,
                   "销售金额"},
        FigureCase{"CorrectionOfA16DigitQuantity", Entry::SaleCorrection, "1", "1234567890123456", nullptr, "销售数量"},
        FigureCase{"CorrectionJustInside", Entry::SaleCorrection, "99999999", "9999999", nullptr, nullptr},
        // The product's amount: 99999999 × 99999999 = 9.9999998E15.
        FigureCase{"ProductAmountPastTheBound", Entry::NewProduct, "99999999", "99999999", nullptr, "进货金额"},
        FigureCase{"ProductOfA16DigitQuantity", Entry::NewProduct, "1", "1234567890123456", nullptr, "进货数量"},
        FigureCase{"ProductJustInside", Entry::NewProduct, "99999999", "9999999", nullptr, nullptr},
        FigureCase{"CorrectedProductAmountPastTheBound", Entry::ProductCorrection, "99999999", "99999999", nullptr,
                   "进货金额"},
        // The amount typed small; the stock's worth, (9999999 − 5) × 999999999, is past the bound.
        FigureCase{"CorrectedProductStockWorthPastTheBound", Entry::ProductCorrection, "999999999", "9999999", "1",
                   "库存金额"},
        FigureCase{"CorrectedProductJustInside", Entry::ProductCorrection, "99999999", "9999999", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- search fields --------------------------------------------------------------

// Each row holds its special character in every searched column.
const char* kSpecialProducts =
    "INSERT INTO jxc (商品编号,商品名称,商品规格,商品型号,供货厂商,供货电话) VALUES "
    "('K''1','O''Neil','O''Neil','O''Neil','O''Neil','O''Neil'),"
    "('K\"2','说\"明\"','说\"明\"','说\"明\"','说\"明\"','说\"明\"'),"
    "('K%3','100%纯','100%纯','100%纯','100%纯','100%纯'),"
    "('K_4','a_b','a_b','a_b','a_b','a_b'),"
    "('K\\5','C:\\dir','C:\\dir','C:\\dir','C:\\dir','C:\\dir'),"
    "('K6','普通','普通','普通','普通','普通'),"
    "('K7','','','','','')";

const QString kSearches[] = {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("%"),
                             QStringLiteral("_"), QStringLiteral("\\"), QString(10000, u'长')};

// What 查询 must find for `text` in one column: the text literally, except
// that % and _ are the pattern's wildcards (any text, any one character).
QStringList expectedCodes(const QString& text, int field) {
    const QStringList codes = {"K'1", "K\"2", "K%3", "K_4", "K\\5", "K6", "K7"};
    const QStringList values = {"O'Neil", "说\"明\"", "100%纯", "a_b", "C:\\dir", "普通", ""};
    QStringList found;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString v = field == 0 ? codes[i] : values[i];
        if (text == "%" || (text == "_" ? !v.isEmpty() : v.contains(text))) found << codes[i];
    }
    return found;
}

class SearchFields : public AppFixture {
protected:
    void fillStore() override {
        store->exec(QString::fromUtf8(kSpecialProducts));
        QString lines = QString::fromUtf8(kSpecialProducts);
        lines.replace("INSERT INTO jxc", "INSERT INTO xsmx").replace("供货厂商,供货电话", "客户姓名,联系电话");
        store->exec(lines);
    }

    // Every search field of a window, each input alone: the rows found, no error.
    int searchAll(QLineEdit* const (&edits)[6], QPushButton* search, TADOQuery& q) {
        int tried = 0;
        for (int field = 0; field < 6; ++field)
            for (const QString& text : kSearches) {
                SCOPED_TRACE("Edit" + std::to_string(field + 1) + " <- " + s(text.left(5)));
                ++tried;
                for (QLineEdit* e : edits) e->clear();
                edits[field]->setText(text);
                user.messages.clear();
                search->click();
                EXPECT_TRUE(user.messages.empty()) << s(user.messages.empty() ? QString() : user.messages[0].text);
                QStringList codes;
                for (int r = 0; r < q.RecordCount(); ++r) codes << q.cellText(r, q.fieldIndex("商品编号"));
                EXPECT_EQ(s(codes.join(' ')), s(expectedCodes(text, field).join(' ')));
            }
        return tried;
    }
};

TEST_F(SearchFields, EverySearchFieldFindsQuotesAndBackslashesLiterallyAndTakesPercentAndUnderscoreAsWildcards) {
    TMainForm& m = *MainForm;
    const int main = searchAll({m.Edit1, m.Edit2, m.Edit3, m.Edit4, m.Edit5, m.Edit6}, m.Button1, m.ADOQuery1);
    TXsmxForm& d = *XsmxForm;
    const int detail = searchAll({d.Edit1, d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6}, d.Button1, d.ADOQuery1);
    std::printf("[ search inputs tried: %d ]\n", main + detail);
}

}  // namespace
