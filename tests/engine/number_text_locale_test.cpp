// Number texts under regional settings that write a decimal comma: the
// program's texts keep "." whatever the C library's LC_NUMERIC says.
#include "core/NumberText.h"

#include <QString>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace {

// Switches the process's LC_NUMERIC for one test, as a desktop session in
// that region sets it for the whole program.
class NumericLocale {
public:
    // previous_ is declared before set_, so it copies the current LC_NUMERIC name before the
    // second setlocale call switches it; the destructor puts that name back even when a test
    // fails.
    explicit NumericLocale(const char* name)
        : previous_(std::setlocale(LC_NUMERIC, nullptr)), set_(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool set() const { return set_; }

private:
    std::string previous_;
    bool set_;
};

// Each value is written by the three display functions, one expected text for each.
struct FormatCase {
    long double value;
    const char* general;  // FloatToStr
    const char* grid;     // "#0.##"
    const char* grouped;  // "#,##0.###"
};

// 0.000015 shows where they part: the general form switches to an exponent, "1.5E-5", while the
// two display formats round it to "0". For 4402.432, the grid format keeps two decimals and the
// grouped one three.
const FormatCase kFormats[] = {
    {27.29L, "27.29", "27.29", "27.29"},
    {475, "475", "475", "475"},
    {12962.75L, "12962.75", "12962.75", "12,962.75"},
    {2.5L * 4, "10", "10", "10"},
    {4402.432L, "4402.432", "4402.43", "4,402.432"},
    {0.5L, "0.5", "0.5", "0.5"},
    {-1234567.891L, "-1234567.891", "-1234567.89", "-1,234,567.891"},
    {0.000015L, "1.5E-5", "0", "0"},
    {123456789e9L, "1.23456789E17", "123456789000000000", "123,456,789,000,000,000"},
    {0, "0", "0", "0"},
};

class CommaLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CommaLocale, EveryDisplayFormatWritesAPoint) {
    const NumericLocale numeric(GetParam());
    ASSERT_TRUE(numeric.set()) << GetParam() << " is not installed (scripts/deps.sh generates it)";
    // Without a comma decimal point, the test would pass under any locale and prove nothing.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',') << "the locale must write a decimal comma";
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.general);
        EXPECT_EQ(FloatToStr(c.value).toStdString(), c.general);
        EXPECT_EQ(FormatFloat0_00(c.value).toStdString(), c.grid);
        EXPECT_EQ(FormatFloatGrouped(c.value).toStdString(), c.grouped);
    }
}

TEST_P(CommaLocale, TextsReadAndRoundAsEverywhereElse) {
    const NumericLocale numeric(GetParam());
    ASSERT_TRUE(numeric.set()) << GetParam() << " is not installed (scripts/deps.sh generates it)";
    const struct {
        const char* text;
        const char* normalised;
    } cases[] = {{"29.8", "29.8"}, {"2.675", "2.68"}, {"12.345", "12.35"}, {"1E3", "1000"}, {".5", "0.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Normalize2(QString::fromLatin1(c.text)).toStdString(), c.normalised);
    }
    EXPECT_EQ(StrToFloat(QStringLiteral("2.5")) * StrToFloat(QStringLiteral("4")), 10.0L);
    long double value = 0;
    // "2,5" fails, even though the C library of this locale would read it as 2.5.
    EXPECT_FALSE(TryTextToFloat(u"2,5", value)) << "a comma is no decimal point in the program's texts";
}

// The test name is the first five characters of the locale, so "de_DE.UTF-8" becomes "de_DE".
INSTANTIATE_TEST_SUITE_P(Regions, CommaLocale, ::testing::Values("de_DE.UTF-8", "ru_RU.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
