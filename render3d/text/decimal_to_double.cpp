#include "render3d/text/decimal_to_double.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

// Unsigned integers of any size, 32-bit limbs from the lowest.
class BigInt {
public:
    explicit BigInt(uint32_t value) {
        if (value) limbs_.push_back(value);
    }

    void multiplyAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    }

    void multiplyByPowerOfTen(int32_t power) {
        for (; power >= 9; power -= 9) multiplyAdd(1000000000u, 0);
        uint32_t rest = 1;
        for (; power > 0; --power) rest *= 10;
        multiplyAdd(rest, 0);
    }

    void shiftLeft(int32_t bits) {
        if (limbs_.empty() || bits <= 0) return;
        const size_t whole = static_cast<size_t>(bits) / 32;
        const uint32_t part = static_cast<uint32_t>(bits) % 32;
        limbs_.insert(limbs_.begin(), whole, 0u);
        if (part == 0) return;
        uint32_t carry = 0;
        for (size_t i = whole; i < limbs_.size(); ++i) {
            const uint32_t limb = limbs_[i];
            limbs_[i] = (limb << part) | carry;
            carry = limb >> (32 - part);
        }
        if (carry) limbs_.push_back(carry);
    }

    void shiftRightOne() {
        for (size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
        }
        if (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    int32_t bitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<int32_t>(limbs_.size() * 32) - std::countl_zero(limbs_.back());
    }
    bool isZero() const { return limbs_.empty(); }

    // -1, 0 or 1 as this is below, equal to or above other.
    int compare(const BigInt& other) const {
        if (limbs_.size() != other.limbs_.size())
            return limbs_.size() < other.limbs_.size() ? -1 : 1;
        for (size_t i = limbs_.size(); i-- > 0;)
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        return 0;
    }

    // this -= other, where other is not larger.
    void subtract(const BigInt& other) {
        int64_t borrow = 0;
        for (size_t i = 0; i < limbs_.size(); ++i) {
            int64_t difference = static_cast<int64_t>(limbs_[i]) - borrow;
            if (i < other.limbs_.size()) difference -= other.limbs_[i];
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
        }
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

private:
    std::vector<uint32_t> limbs_;
};

// The quotient of numerator / denominator when it is below 2^65 (the caller scales both so),
// leaving the remainder in the numerator: long division one bit at a time.
unsigned __int128 divide(BigInt& numerator, const BigInt& denominator) {
    unsigned __int128 quotient = 0;
    BigInt shifted = denominator;
    shifted.shiftLeft(64);
    for (int bit = 64; bit >= 0; --bit, shifted.shiftRightOne()) {
        if (numerator.compare(shifted) >= 0) {
            numerator.subtract(shifted);
            quotient |= static_cast<unsigned __int128>(1) << bit;
        }
    }
    return quotient;
}

double fromBits(uint64_t bits, bool negative) {
    if (negative) bits |= uint64_t{1} << 63;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr uint64_t kInfinityBits = uint64_t{0x7FF} << 52;

}  // namespace

double decimalToDouble(std::string_view digits, int32_t exponent, bool negative) {
    if (digits.empty()) return fromBits(0, negative);
    const int64_t magnitude = static_cast<int64_t>(digits.size()) + exponent;
    // value < 10^magnitude: at most 10^-324, below half the smallest subnormal.
    if (magnitude <= -324) return fromBits(0, negative);
    // value >= 10^(magnitude - 1) >= 10^309, above the largest double.
    if (magnitude > 310) return fromBits(kInfinityBits, negative);

    BigInt numerator(0);
    for (char digit : digits) numerator.multiplyAdd(10, static_cast<uint32_t>(digit - '0'));
    BigInt denominator(1);
    if (exponent > 0) numerator.multiplyByPowerOfTen(exponent);
    if (exponent < 0) denominator.multiplyByPowerOfTen(-exponent);

    // value = (q + fraction) x 2^binary with q in [2^63, 2^64) and a fraction in [0, 1).
    int32_t binary = numerator.bitLength() - denominator.bitLength() - 64;
    if (binary < 0)
        numerator.shiftLeft(-binary);
    else
        denominator.shiftLeft(binary);
    unsigned __int128 wide = divide(numerator, denominator);
    bool sticky = !numerator.isZero();
    if (wide >> 64) {
        sticky = sticky || (wide & 1);
        wide >>= 1;
        ++binary;
    }
    const uint64_t q = static_cast<uint64_t>(wide);

    // The top bit of q has the weight 2^top; normal doubles keep 53 bits, subnormals fewer.
    const int32_t top = binary + 63;
    if (top > 1023) return fromBits(kInfinityBits, negative);
    const int32_t shift = top >= -1022 ? 11 : 11 + (-1022 - top);
    if (shift > 64) return fromBits(0, negative);
    uint64_t kept = shift == 64 ? 0 : q >> shift;
    // Round to nearest, ties to even: what lies below the kept bits against half a unit.
    const uint64_t half = uint64_t{1} << (shift - 1);
    const uint64_t below = shift == 64 ? q : q & ((uint64_t{1} << shift) - 1);
    if (below > half || (below == half && (sticky || (kept & 1)))) ++kept;
    // Adding the rounded significand (hidden bit included) to the exponent field carries into
    // the exponent when rounding overflows it, and turns a subnormal into the smallest normal.
    const uint64_t bits = top >= -1022 ? (static_cast<uint64_t>(top + 1022) << 52) + kept : kept;
    if (bits >= kInfinityBits) return fromBits(kInfinityBits, negative);
    return fromBits(bits, negative);
}
