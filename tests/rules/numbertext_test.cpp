#include "rules/numbertext.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

using namespace canterly;

namespace {

struct ReadingCase
{
    std::string text;
    double lenient;
    std::optional<double> strict;
};

void PrintTo(const ReadingCase& c, std::ostream* out)
{
    *out << '"' << c.text.substr(0, 40) << (c.text.size() > 40 ? "...\"" : "\"");
}

class NumberReadings : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(NumberReadings, readLenientAndStrictGiveTheirValues)
{
    const auto& c = GetParam();
    EXPECT_EQ(readLenient(c.text), c.lenient) << '"' << c.text << '"';
    EXPECT_EQ(readStrict(c.text), c.strict) << '"' << c.text << '"';
}

const auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    TextsTheGameMeets, NumberReadings,
    ::testing::Values(
        ReadingCase{"100", 100, 100}, ReadingCase{"10", 10, 10}, ReadingCase{"7", 7, 7},
        ReadingCase{"0", 0, 0}, ReadingCase{"103.75", 103.75, 103.75}, ReadingCase{"-5", -5, -5},
        ReadingCase{"12abc", 12, none}, ReadingCase{"abc", 0, none}, ReadingCase{"", 0, none},
        ReadingCase{"Text1", 0, none}, ReadingCase{"Text2", 0, none},
        ReadingCase{"-0.5", -0.5, -0.5},
        ReadingCase{"126.666666666667", 126.666666666667, 126.666666666667},
        ReadingCase{"+3", 3, 3}, ReadingCase{".5", 0.5, 0.5}, ReadingCase{"5.", 5, 5},
        ReadingCase{"1e+15", 1e15, 1e15}, ReadingCase{"1e-05", 1e-05, 1e-05},
        ReadingCase{"2E3", 2000, 2000}, ReadingCase{"1e", 1, none}, ReadingCase{"1e+", 1, none},
        ReadingCase{"-", 0, none}, ReadingCase{".", 0, none}, ReadingCase{"--5", 0, none},
        ReadingCase{" 20", 20, none}, ReadingCase{"20 ", 20, none}, ReadingCase{"1,5", 1, none},
        ReadingCase{"0x10", 0, none}, ReadingCase{"$5", 0, none}));

INSTANTIATE_TEST_SUITE_P(
    NonFiniteAndOutOfRangeTexts, NumberReadings,
    ::testing::Values(ReadingCase{"nan", 0, none}, ReadingCase{"NaN", 0, none},
                      ReadingCase{"-nan", 0, none}, ReadingCase{"inf", 0, none},
                      ReadingCase{"-inf", 0, none}, ReadingCase{"infinity", 0, none},
                      ReadingCase{"Infinity", 0, none}, ReadingCase{"-1e308", -1e308, -1e308},
                      ReadingCase{"1e-999", 0, none}, ReadingCase{"-1e-999", 0, none},
                      ReadingCase{"0.0000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000"
                                  "000000000000000000000000000000000000000000000000000000000"
                                  "1",
                                  0, none}));

// A number too large for a double reads, leniently, as the largest one with its sign: a stake
// that big is more than any score, not a free bet of 0.
INSTANTIATE_TEST_SUITE_P(
    BeyondTheDoubleRange, NumberReadings,
    ::testing::Values(ReadingCase{"1e309", DBL_MAX, none}, ReadingCase{"-1e309", -DBL_MAX, none},
                      ReadingCase{"1e999", DBL_MAX, none}, ReadingCase{"-1e999", -DBL_MAX, none},
                      ReadingCase{"1e999abc", DBL_MAX, none},
                      ReadingCase{"+1e99999999999999999999999", DBL_MAX, none},
                      ReadingCase{"0.00001e314", DBL_MAX, none},
                      ReadingCase{"1.79769313486232e+308", DBL_MAX, none},
                      ReadingCase{std::string(10000, '9'), DBL_MAX, none},
                      ReadingCase{"-" + std::string(400, '9') + ".5", -DBL_MAX, none},
                      ReadingCase{"1e-99999999999999999999999", 0, none},
                      ReadingCase{"10000e-312", 1e-308, 1e-308}));

struct TextCase
{
    double value;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.value;
}

class NumberTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(NumberTexts, numberTextWritesTheShortestFifteenDigitForm)
{
    EXPECT_EQ(numberText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTexts,
    ::testing::Values(TextCase{90, "90"}, TextCase{103.75, "103.75"}, TextCase{126.67, "126.67"},
                      TextCase{100 + 10.0 * 8 / 3, "126.666666666667"}, TextCase{-10, "-10"},
                      TextCase{0.5, "0.5"}, TextCase{-0.5, "-0.5"}, TextCase{7, "7"},
                      TextCase{0, "0"}, TextCase{-0.0, "0"}, TextCase{0.1 + 0.2, "0.3"},
                      TextCase{1e15, "1e+15"}, TextCase{1e-5, "1e-05"},
                      TextCase{123456789012345, "123456789012345"},
                      TextCase{-21474836.48, "-21474836.48"}));

TEST(NumberTexts, everyTextWrittenReadsBackToItsValueUnderBothReadings)
{
    const double values[] = {90,
                             103.75,
                             126.666666666667,
                             100 + 80.0 / 3,
                             -0.5,
                             1e15,
                             1e-5,
                             -1e-7,
                             2.5e20,
                             1e308,
                             -1e308,
                             DBL_MIN,
                             123456.789012345,
                             21474836.475,
                             std::nextafter(1.0, 2.0),
                             5e-324,
                             -2.5e-310};
    for (double value : values) {
        const std::string text = numberText(value);
        const auto strict = readStrict(text);
        ASSERT_TRUE(strict) << text;
        EXPECT_EQ(readLenient(text), *strict) << text;
        EXPECT_EQ(numberText(*strict), text) << "a second pass changed " << text;
    }
}

TEST(NumberTexts, aValueBeyondTheReadableRangeHasNoReadableText)
{
    EXPECT_FALSE(readableNumberText(DBL_MAX));
    EXPECT_FALSE(readableNumberText(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(readableNumberText(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(readableNumberText(103.75), "103.75");
}

TEST(NumberTexts, integerTextWritesSignedDigits)
{
    EXPECT_EQ(integerText(0), "0");
    EXPECT_EQ(integerText(1), "1");
    EXPECT_EQ(integerText(10), "10");
    EXPECT_EQ(integerText(-32768), "-32768");
}

struct RoundingCase
{
    double value;
    double rounded;
};

void PrintTo(const RoundingCase& c, std::ostream* out)
{
    *out << c.value;
}

class RoundingToCents : public ::testing::TestWithParam<RoundingCase>
{
};

TEST_P(RoundingToCents, roundsToHundredthsWithHalvesToEven)
{
    EXPECT_EQ(roundToCents(GetParam().value), GetParam().rounded) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, RoundingToCents,
                         ::testing::Values(RoundingCase{126.666666666667, 126.67},
                                           RoundingCase{103.75, 103.75}, RoundingCase{0.125, 0.12},
                                           RoundingCase{0.375, 0.38}, RoundingCase{-0.125, -0.12},
                                           RoundingCase{-126.666666666667, -126.67},
                                           RoundingCase{90, 90}, RoundingCase{0, 0},
                                           // beyond what a signed 32-bit count of cents holds
                                           RoundingCase{21474836.475, 21474836.48},
                                           RoundingCase{-21474836.485, -21474836.48},
                                           RoundingCase{1e12 + 0.5, 1e12 + 0.5},
                                           RoundingCase{1e300, 1e300}));

TEST(RoundingToCents, leavesTwoDecimalValuesAndTheirTextsUnchanged)
{
    for (const char* text : {"103.75", "126.67", "-93.75", "0.01", "90"}) {
        const double value = *readStrict(text);
        EXPECT_EQ(numberText(roundToCents(value)), text);
    }
}

TEST(RoundingToCents, leavesValuesWhoseCentsOverflowAsTheyAre)
{
    EXPECT_EQ(roundToCents(DBL_MAX), DBL_MAX);
    EXPECT_TRUE(std::isnan(roundToCents(std::numeric_limits<double>::quiet_NaN())));
}

TEST(WholePart, isTheLargestWholeNumberNotAbove)
{
    EXPECT_EQ(wholePart(10.7), 10.0);
    EXPECT_EQ(wholePart(10.7f), 10.0f);
    EXPECT_EQ(wholePart(2.0f), 2.0f);
}

class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "skipped: the de_DE.UTF-8 locale is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, numbersAreWrittenAndReadWithADecimalPoint)
{
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", 103.75);
    ASSERT_STREQ(printed, "103,75") << "the C library should follow the comma locale here";

    EXPECT_EQ(numberText(103.75), "103.75");
    EXPECT_EQ(numberText(126.666666666667), "126.666666666667");
    EXPECT_EQ(readStrict("103.75"), 103.75);
    EXPECT_EQ(readLenient("103.75"), 103.75);
    EXPECT_EQ(readLenient("103,75"), 103);
    EXPECT_FALSE(readStrict("103,75"));
}

} // namespace
