/*
 * Builds sine, arctangent and base-2 logarithm from short power series after range reduction, then
 * adds an integer hash, smooth value noise and octave sums on top of it. Sine folds any angle into
 * [-pi/2, pi/2] before its series. Atan2 reduces to Atan, and Atan reduces its argument to within
 * tan(pi/8) of zero. Log2 splits off the binary exponent with frexp. ValueNoise reads Hash01 at
 * the four corners of a unit cell and blends them with SmoothStep, and FractalNoise sums
 * ValueNoise at rising frequencies.
 */
#include "portable_math.h"

#include <cmath>
#include <cstdint>

namespace demo {
namespace {

// Taylor series of sin on [-pi/2, pi/2]; the error stays below 1e-7.
double SineNearZero(double x) {
  double square = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 6; n++) {
    // Each term is the previous one times -x^2 / ((2n)(2n+1)), which gives x^(2n+1) / (2n+1)! with
    // alternating sign; six terms after x reach x^13.
    term *= -square / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Taylor series of atan on |x| <= tan(pi/8).
double AtanNearZero(double x) {
  double square = x * x;
  double power = x;
  double sum = x;
  for (int n = 1; n <= 9; n++) {
    power *= -square;
    sum += power / (2 * n + 1);
  }
  return sum;
}

double AtanUnit(double x) {  // 0 <= x <= 1
  constexpr double TanPiOver8 = 0.41421356237309503;
  if (x <= TanPiOver8) return AtanNearZero(x);
  // Above tan(pi/8), atan x = pi/4 + atan((x - 1) / (x + 1)), and the new argument lies in
  // (-tan(pi/8), 0]; x = 1 gives an argument of 0 and exactly pi/4.
  return Pi / 4 + AtanNearZero((x - 1) / (x + 1));
}

double Atan(double x) {
  double magnitude = std::fabs(x);
  // For |x| > 1, atan |x| = pi/2 - atan(1 / |x|), so AtanUnit only sees [0, 1]; the sign is put
  // back afterwards.
  double angle = magnitude <= 1 ? AtanUnit(magnitude) : Pi / 2 - AtanUnit(1 / magnitude);
  return x < 0 ? -angle : angle;
}

}  // namespace

double Sine(double x) {
  // Subtracting the nearest whole number of turns leaves r in [-pi, pi], and the folds mirror it
  // about ±pi/2 using sin(pi - r) = sin r; e.g. x = 2.5 has 0 turns and folds to pi - 2.5 ≈ 0.64.
  double turns = std::nearbyint(x / (2 * Pi));
  double r = x - turns * 2 * Pi;  // -pi..pi
  if (r > Pi / 2) r = Pi - r;
  if (r < -Pi / 2) r = -Pi - r;
  return SineNearZero(r);
}

double Cosine(double x) { return Sine(x + Pi / 2); }

double Atan2(double y, double x) {
  if (x > 0) return Atan(y / x);
  // For x < 0 the quotient's arctangent points into the opposite half-plane, so pi is added for y
  // >= 0 and subtracted for y < 0; both zero gives 0.
  if (x < 0) return y >= 0 ? Atan(y / x) + Pi : Atan(y / x) - Pi;
  if (y > 0) return Pi / 2;
  return y < 0 ? -Pi / 2 : 0;
}

double Log2(double x) {
  int exponent = 0;
  double mantissa = std::frexp(x, &exponent);  // 0.5 <= mantissa < 1, exact
  // ln m = 2 atanh(u) with u = (m - 1) / (m + 1), |u| <= 1/3.
  double u = (mantissa - 1) / (mantissa + 1);
  double square = u * u;
  double power = u;
  double sum = u;
  for (int n = 1; n <= 8; n++) {
    power *= square;
    sum += power / (2 * n + 1);
  }
  constexpr double Log2OfE = 1.4426950408889634;
  // log2 x = exponent + ln(mantissa) * log2 e; e.g. x = 8 gives mantissa 0.5 and exponent 4, then
  // ln 0.5 ≈ -0.693 times 1.4427 ≈ -1, so the result is 3.
  return exponent + 2 * sum * Log2OfE;
}

double Hash01(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                    static_cast<std::uint32_t>(seed) * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits of the mixed hash divided by 2^24 give a value in [0, 1).
  return (h >> 8) / 16777216.0;
}

double ValueNoise(double x, double y, int seed) {
  double cellX = std::floor(x);
  double cellY = std::floor(y);
  int ix = static_cast<int>(cellX);
  int iy = static_cast<int>(cellY);
  // SmoothStep eases the in-cell fractions so the blend has zero slope at cell edges; the corners
  // blend along x for both rows, then along y between the rows.
  double fx = SmoothStep(0, 1, x - cellX);
  double fy = SmoothStep(0, 1, y - cellY);
  double top = Hash01(ix, iy, seed) + (Hash01(ix + 1, iy, seed) - Hash01(ix, iy, seed)) * fx;
  double bottom = Hash01(ix, iy + 1, seed) + (Hash01(ix + 1, iy + 1, seed) - Hash01(ix, iy + 1, seed)) * fx;
  return top + (bottom - top) * fy;
}

double FractalNoise(double x, double y, int octaves, int seed) {
  double sum = 0;
  double weight = 0.5;
  double total = 0;
  for (int octave = 0; octave < octaves; octave++) {
    sum += ValueNoise(x, y, seed + octave * 101) * weight;
    total += weight;
    // Each octave roughly doubles the frequency, shifts the lattice and takes a new seed (+101),
    // while its weight halves; dividing by the weight sum keeps the result in [0, 1). With octaves
    // of zero or less, total stays 0 and the result is 0/0.
    x = x * 2.03 + 17.1;
    y = y * 2.03 + 5.7;
    weight *= 0.5;
  }
  return sum / total;
}

double Clamp01(double value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

double SmoothStep(double edge0, double edge1, double value) {
  // edge1 must differ from edge0; t is clamped and then eased as 3t^2 - 2t^3, e.g. t = 0.25 gives
  // 0.15625.
  double t = Clamp01((value - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

double Fraction(double value) { return value - std::floor(value); }

}  // namespace demo
