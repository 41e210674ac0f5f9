#include "numbertext.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <system_error>

namespace canterly {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the longest prefix of text that has the form of a number, or 0 if none does.
std::size_t numberPrefixLength(std::string_view text)
{
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        return j - from;
    };

    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = digitsFrom(i);
    i += mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionDigits = digitsFrom(i + 1);
        if (mantissaDigits > 0 || fractionDigits > 0) {
            i += 1 + fractionDigits;
            mantissaDigits += fractionDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0;

    // An exponent counts only when it is complete: "1e" and "1e+" are the number 1 and a rest.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponentDigits = digitsFrom(j);
        if (exponentDigits > 0)
            i = j + exponentDigits;
    }
    return i;
}

// Whether a number text that a double cannot hold lies above the range rather than below it:
// its leading non-zero digit stands at a power of ten of 0 or more.
bool magnitudeAtLeastOne(std::string_view number)
{
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    bool found = false;
    long long power = 0; // power of ten of the leading non-zero digit
    for (; i < number.size() && isDigit(number[i]); ++i) {
        if (found)
            ++power;
        else if (number[i] != '0')
            found = true;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i]); ++i) {
            if (!found) {
                --power;
                found = number[i] != '0';
            }
        }
    }
    if (!found)
        return false;
    long long exponent = 0;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negativeExponent = number[i++] == '-';
        // Saturates far beyond any exponent a double has, so this cannot overflow either.
        for (; i < number.size() && isDigit(number[i]); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
    }
    return power + (negativeExponent ? -exponent : exponent) >= 0;
}

enum class Range { Inside, Above, Below };

struct Conversion
{
    double value = 0;
    Range range = Range::Inside;
};

// Converts a text already known to have the form of a number.
Conversion convert(std::string_view number)
{
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1); // from_chars takes "-" but not "+"
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
        const bool negative = !number.empty() && number.front() == '-';
        if (magnitudeAtLeastOne(number))
            return {negative ? -DBL_MAX : DBL_MAX, Range::Above};
        return {0, Range::Below};
    }
    return {value, Range::Inside};
}

} // namespace

double readLenient(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const std::size_t length = numberPrefixLength(text);
    if (length == 0)
        return 0;
    return convert(text.substr(0, length)).value;
}

std::optional<double> readStrict(std::string_view text)
{
    if (text.empty() || numberPrefixLength(text) != text.size())
        return std::nullopt;
    const Conversion conversion = convert(text);
    if (conversion.range != Range::Inside)
        return std::nullopt;
    return conversion.value;
}

std::string numberText(double value)
{
    if (value == 0)
        value = 0; // no "-0"
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 15);
    if (error != std::errc{})
        return {};
    return std::string(buffer.data(), end);
}

std::string integerText(short value)
{
    std::array<char, 8> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error; // eight characters hold every short
    return std::string(buffer.data(), end);
}

double roundToCents(double x)
{
    const double cents = x * 100;
    if (!std::isfinite(cents))
        return x; // beyond any score the game keeps; the caller leaves the score alone
    double whole = std::floor(cents);
    const double fraction = cents - whole; // exact for doubles
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0))
        whole += 1;
    return whole / 100;
}

std::optional<std::string> readableNumberText(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    std::string text = numberText(value);
    if (!readStrict(text))
        return std::nullopt;
    return text;
}

} // namespace canterly
