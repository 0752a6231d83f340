/*
 * Checks that a typed figure is accepted only when it has at most 15 significant digits and stays
 * below the bound, and is otherwise refused with one fixed EConvertError message. Text that is no
 * number passes this check. Computed amounts may carry many decimals, but AmountHeldExactly
 * refuses products too large to hold exactly, and NaN.
 */
#include "core/Errors.h"
#include "core/ExactFigure.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct FigureCase {
    const char16_t* text;
    bool held;
};

TEST(ExactFigure, ATypedFigureIsHeldWhenItsDigitsAndSizeFit) {
    // Leading zeros are not significant digits: "0.000123456789012345" has 15 and is held, while
    // "0.1234567890123456" and "999999999999999.9" have 16 and are refused.
    const FigureCase cases[] = {
        {u"0", true},
        {u"12.5", true},
        {u"0.1", true},
        {u"-3.75", true},
        {u"123456789012345", true},  // 15 digits
        {u"99999999999", true},
        {u"0.000123456789012345", true},
        {u"1234567890123456", false},  // 16 digits
        {u"1e15", false},              // past the bound
        {u"-1e15", false},
        {u"999999999999999.9", false},
        {u"0.1234567890123456", false},
        {u"1e308", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        if (c.held) {
            EXPECT_NO_THROW(CheckEnteredFigure(QStringLiteral("销售数量"), text));
        } else {
            try {
                CheckEnteredFigure(QStringLiteral("销售数量"), text);
                // Reached only if the call did not throw; the loop goes on to the remaining cases.
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("销售数量超出账本能精确记下的范围（最多 15 位有效数字）"));
            }
        }
    }
    // No number at all is the reading rule's to refuse, not this one's.
    EXPECT_NO_THROW(CheckEnteredFigure(QStringLiteral("销售数量"), u"abc"));
}

TEST(ExactFigure, AnAmountMayHaveManyDecimalsButNotOverflow) {
    EXPECT_TRUE(AmountHeldExactly(3 * 0.1L));
    EXPECT_TRUE(AmountHeldExactly(12345.6789L * 12345.6789L));
    // 99999999999 squared is about 1e22, so the two factors are accepted but their product is
    // refused.
    EXPECT_FALSE(AmountHeldExactly(99999999999.0L * 99999999999.0L));
    EXPECT_FALSE(AmountHeldExactly(1e308L * 2));
    EXPECT_FALSE(AmountHeldExactly(std::numeric_limits<long double>::quiet_NaN()));
    EXPECT_THROW(CheckAmount(QStringLiteral("销售金额"), 1e16L), EConvertError);
}

}  // namespace
