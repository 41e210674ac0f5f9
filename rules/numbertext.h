#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

// Conversions between the texts that the game shows and the numbers its rules compute with.
// None of them depends on the C library's locale: the decimal point is always ".".
namespace canterly {

// Reads the number that begins the text (after any blanks) and ignores the rest; a text that
// does not begin with a finite number reads 0. A number too large for a double reads as the
// largest finite one with its sign, one too small as 0. Never fails.
double readLenient(std::string_view text);

// Reads a text that is one number and nothing else: optional sign, digits, optional "." and
// fraction digits, optional exponent. Anything else, or a value beyond the double range, gives
// no value.
std::optional<double> readStrict(std::string_view text);

// The shortest text of the value rounded to 15 significant digits ("90", "103.75", "-0.5",
// "1e+15"). A non-finite value has no text that reads back, so callers check before writing one.
std::string numberText(double value);

std::string integerText(short value);

// Rounds to hundredths, exact halves to the even neighbour, at any magnitude. The product x*100
// is rounded as a double, which holds every integer it can reach exactly, so no integer type can
// wrap. Non-finite input comes back unchanged.
double roundToCents(double x);

// The largest whole number not above x.
template <typename Real> Real wholePart(Real x)
{
    return std::floor(x);
}

// The text of a value if that text reads back strictly to the value it shows; none for a
// non-finite value or one whose 15-digit text lies beyond the double range.
std::optional<std::string> readableNumberText(double value);

} // namespace canterly
