// Any bytes as a text: neither reading crashes or yields a non-finite value, and every number
// text the game writes reads back to itself.
#include "rules/numbertext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace canterly;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkWrittenText(double value)
{
    if (auto text = readableNumberText(value)) {
        const auto strict = readStrict(*text);
        check(strict.has_value());
        check(readLenient(*text) == *strict);
        check(numberText(*strict) == *text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double lenient = readLenient(text);
    check(std::isfinite(lenient));
    if (const auto strict = readStrict(text)) {
        check(std::isfinite(*strict));
        check(*strict == lenient || (text.front() == ' ' || text.front() == '\t'));
        checkWrittenText(*strict);
        checkWrittenText(roundToCents(*strict));
    }
    checkWrittenText(lenient);

    if (size >= sizeof(double)) { // the bytes as a double, covering every bit pattern
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkWrittenText(raw);
        const double rounded = roundToCents(raw);
        check(std::isfinite(raw) == std::isfinite(rounded) || std::isnan(raw));
    }
    return 0;
}
