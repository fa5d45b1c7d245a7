#pragma once
#include <cstdint>
#include <string_view>

// The double nearest to a decimal (ties to even), computed with integer arithmetic only, so
// the result is the same on every machine and in every locale.

// A decimal as its significant digits ('0' to '9', the first not '0' unless there is none) and
// the power of ten that scales them: value = digits x 10^exponent. Callers keep at most
// kDecimalDigitLimit digits; when they drop nonzero digits beyond that they append one digit
// '1' (and lower the exponent by one), which rounds as the full number would.
inline constexpr size_t kDecimalDigitLimit = 800;

// Too large for a double gives infinity, too small gives zero, both with the sign.
double decimalToDouble(std::string_view digits, int32_t exponent, bool negative);
