#include "rules/numbertext.h"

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

// The longest prefix of a text that has the form of a number.
struct NumberForm
{
    std::size_t length = 0;  // 0 if no prefix has the form of a number
    bool atLeastOne = false; // the number's size is 1 or more, whatever its sign
};

NumberForm numberForm(std::string_view text)
{
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        return j - from;
    };
    // Where the first digit other than 0 of a run of digits stands in it, or npos.
    const auto firstNonZero = [&](std::size_t from, std::size_t count) {
        const std::string_view digits = text.substr(from, count);
        return digits.find_first_not_of('0');
    };

    // Whether every digit of the mantissa is 0, else the power of ten of its leading non-zero
    // digit, the exponent included.
    bool allZeros = true;
    long long magnitude = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integerDigits = digitsFrom(i);
    if (const std::size_t at = firstNonZero(i, integerDigits); at != std::string_view::npos) {
        allZeros = false;
        magnitude = static_cast<long long>(integerDigits - at) - 1;
    }
    i += integerDigits;
    std::size_t mantissaDigits = integerDigits;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionDigits = digitsFrom(i + 1);
        if (mantissaDigits > 0 || fractionDigits > 0) {
            const std::size_t at = firstNonZero(i + 1, fractionDigits);
            if (allZeros && at != std::string_view::npos) {
                allZeros = false;
                magnitude = -static_cast<long long>(at) - 1;
            }
            i += 1 + fractionDigits;
            mantissaDigits += fractionDigits;
        }
    }
    if (mantissaDigits == 0)
        return {};

    // An exponent counts only when it is complete: "1e" and "1e+" are the number 1 and a rest.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        const bool negative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponentDigits = digitsFrom(j);
        if (exponentDigits > 0) {
            // Saturated far beyond any exponent a double has, so that it cannot overflow.
            long long exponent = 0;
            for (std::size_t k = j; k < j + exponentDigits; ++k)
                exponent = std::min(exponent * 10 + (text[k] - '0'), 1'000'000'000LL);
            magnitude += negative ? -exponent : exponent;
            i = j + exponentDigits;
        }
    }
    return {i, !allZeros && magnitude >= 0};
}

struct Conversion
{
    double value = 0;
    bool inRange = true; // a double holds the number
};

// Converts a prefix of the text that has the form of a number.
Conversion convert(std::string_view text, const NumberForm& form)
{
    std::string_view number = text.substr(0, form.length);
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1); // from_chars takes "-" but not "+"
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
        // A double cannot hold it: above the range if it is 1 or more, below it otherwise.
        if (form.atLeastOne)
            return {number.front() == '-' ? -DBL_MAX : DBL_MAX, false};
        return {0, false};
    }
    return {value, true};
}

} // namespace

double readLenient(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const NumberForm form = numberForm(text);
    if (form.length == 0)
        return 0;
    return convert(text, form).value;
}

std::optional<double> readStrict(std::string_view text)
{
    const NumberForm form = numberForm(text);
    if (text.empty() || form.length != text.size())
        return std::nullopt;
    const Conversion conversion = convert(text, form);
    if (!conversion.inRange)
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
