#pragma once
// What the deterministic float functions (DMathTrig.h) share: polynomials evaluated in a fixed
// order of double operations, exact powers of two, and pi.

#include <cstdint>
#include <cstring>

namespace mirel::dmath {

// pi/2 and pi, correctly rounded.
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;

// Polynomial coefficients, lowest power first.
template <int N>
struct SeriesTable {
    double c[N];
};

// The polynomial c[0] + c[1] z + ... as two halves in z^2 (even and odd powers), which a
// processor evaluates side by side.
template <int N>
double Polynomial(const SeriesTable<N>& table, double z) {
    const double z2 = z * z;
    double even = table.c[(N - 1) & ~1], odd = table.c[(N - 2) | 1];
    for (int i = ((N - 1) & ~1) - 2; i >= 0; i -= 2) even = table.c[i] + z2 * even;
    for (int i = ((N - 2) | 1) - 2; i >= 1; i -= 2) odd = table.c[i] + z2 * odd;
    return even + z * odd;
}

// z^K for K a power of two, by squaring.
template <int K>
double PowerOfPower(double z) {
    if constexpr (K == 1) {
        return z;
    } else {
        const double half = PowerOfPower<K / 2>(z);
        return half * half;
    }
}

// c[0] + c[1] z + ... + c[N - 1] z^(N - 1) by halves (Estrin's scheme): the low terms up to a
// power of two K, plus the rest times z^K. Its chain of dependent operations is shorter than
// that of Polynomial, for functions whose time is that chain.
template <int N>
double PolynomialByHalves(const double* c, double z) {
    if constexpr (N == 1) {
        return c[0];
    } else {
        constexpr int kLow = N > 4 ? (N > 8 ? 8 : 4) : (N > 2 ? 2 : 1);
        return PolynomialByHalves<kLow>(c, z) +
               PolynomialByHalves<N - kLow>(c + kLow, z) * PowerOfPower<kLow>(z);
    }
}

template <int N>
double PolynomialByHalves(const SeriesTable<N>& table, double z) {
    return PolynomialByHalves<N>(table.c, z);
}

// 2^exponent for an exponent of a normal double (-1022 to 1023).
inline double PowerOfTwo(int exponent) {
    const uint64_t bits = static_cast<uint64_t>(1023 + exponent) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace mirel::dmath
