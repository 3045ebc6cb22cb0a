#include "persistence/StrictNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
juce::String describe (const juce::String& text)
{
    return "'" + text.replace ("\t", "\\t") + "' (" + juce::String (text.getNumBytesAsUTF8()) + " bytes)";
}
} // namespace

TEST (StrictNumber, TakesOnlyPlainDecimalNumbers)
{
    const auto zeros = juce::String::repeatedString ("0", maxNumberTextLength - 2);

    const struct
    {
        juce::String text;
        std::optional<double> value;
    } cases[] = {
        { "0", 0.0 },
        { "0.75", 0.75 },
        { "1.0", 1.0 },
        { "-12.0", -12.0 },
        { "+6", 6.0 },
        { "007", 7.0 },
        { "1e5", 1.0e5 },
        { "1E-05", 1.0e-5 },
        { "2.5e+3", 2500.0 },
        { "1e-999", 0.0 },                                         // below the smallest double: zero, a finite number
        { "0." + zeros, 0.0 },                                     // exactly the longest text taken
        { "0." + zeros + "0", {} },                                // one character more
        { "33333333333333333333e33333333333333333333333333", {} }, // overflows JUCE's exponent
        { "1e1234", {} },
        { "1e999", {} }, // strict, but no finite double
        { "-1e999", {} },
        { "1" + juce::String::repeatedString ("0", 400), {} },
        { "", {} },
        { " 1", {} },
        { "1 ", {} },
        { "\t1", {} },
        { "1.", {} },
        { ".5", {} },
        { "-", {} },
        { "+", {} },
        { "--1", {} },
        { "+-1", {} },
        { "1e", {} },
        { "1e+", {} },
        { "1.5.2", {} },
        { "1,5", {} },
        { "1_000", {} },
        { "0.75abc", {} }, // JUCE alone would read 0.75
        { "1e5x", {} },
        { "0x10", {} },
        { "inf", {} },
        { "nan", {} },
        { "NaN", {} },
        { juce::String (juce::CharPointer_UTF8 ("\xd9\xa1")), {} }, // ARABIC-INDIC DIGIT ONE
    };

    for (const auto& c : cases)
    {
        const auto read = readStrictNumber (c.text);
        ASSERT_EQ (read.has_value(), c.value.has_value()) << describe (c.text);

        if (read.has_value())
        {
            EXPECT_EQ (*read, *c.value) << describe (c.text);
        }
    }
}

// Whatever the framework writes for a double must read back as the framework itself reads it, or
// a saved state would lose values. (It writes 15 significant digits, so the largest doubles come
// back as infinity even through JUCE alone, and count as missing.)
TEST (StrictNumber, ReadsBackEveryDoubleTheFrameworkWrites)
{
    juce::Array<double> values { 0.0, -0.0, 0.75, 1.0, -12.0, 0.1, 1.0 / 3.0, 1.0e-7, 123456789.123, -60.0,
                                 1.7976931348623157e308, 2.2250738585072014e-308, 4.9e-324 };
    juce::Random random (20250102); // fixed, so a failure can be replayed

    while (values.size() < 5000)
    {
        const auto bits = (juce::uint64) random.nextInt64();
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof (value));

        if (std::isfinite (value))
            values.add (value);
    }

    for (const auto value : values)
    {
        juce::XmlElement element ("x");
        element.setAttribute ("v", value);
        const auto text = element.getStringAttribute ("v");

        const auto byJuce = element.getDoubleAttribute ("v");
        const auto read = readStrictNumber (text);
        ASSERT_EQ (read.has_value(), std::isfinite (byJuce)) << describe (text);

        if (read.has_value())
        {
            EXPECT_EQ (*read, byJuce) << describe (text);
        }
    }
}

TEST (StrictNumber, IntegersAreShortDigitRuns)
{
    const struct
    {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        { "3", 3 },
        { "-2", -2 },
        { "+3", 3 },
        { "000000003", 3 }, // nine digits
        { "999999999", 999999999 },
        { "-999999999", -999999999 },
        { "0000000003", {} }, // ten
        { "4294967299", {} }, // JUCE alone would read 3 on this machine
        { "2147483648", {} },
        { "3.0", {} },
        { "3e0", {} },
        { "0x3", {} },
        { "", {} },
        { " 3", {} },
        { "3 ", {} },
        { "-", {} },
        { "3a", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readStrictInteger (c.text), c.value) << "'" << c.text << "'";
}

// The theme flag: the framework's boolean reading ("true" and "yes" mean true, as does any
// number starting with 1) for a strict number or one word, nothing for any other text.
TEST (StrictNumber, FlagsAreNumbersOrOneWordReadAsTheFrameworkReadsThem)
{
    const struct
    {
        juce::String text;
        std::optional<bool> value;
    } cases[] = {
        { "1", true },
        { "0", false },
        { "true", true },
        { "yes", true },
        { "TRUE", true },
        { "Yes", true },
        { "no", false },
        { "false", false },
        { "1.0", true },
        { "0.5", false },
        { "2", false },
        { "-1", false },
        { juce::String::repeatedString ("y", maxNumberTextLength), true },
        { juce::String::repeatedString ("y", maxNumberTextLength + 1), {} },
        { "", {} },
        { " 1", {} },
        { "1abc", {} },
        { "true!", {} },
        { "tr ue", {} },
        { "t1", {} },
        { "1e99999", {} },
    };

    for (const auto& c : cases)
    {
        const auto read = readStrictFlag (c.text);
        EXPECT_EQ (read, c.value) << describe (c.text);

        if (read.has_value())
        {
            juce::XmlElement element ("x");
            element.setAttribute ("v", c.text);
            EXPECT_EQ (*read, element.getBoolAttribute ("v")) << describe (c.text);
        }
    }
}
