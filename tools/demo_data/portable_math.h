// Sine, arctangent and logarithm from + - * / alone, so that the generated data has the same
// bytes on every machine whatever its maths library.
#pragma once

namespace demo {

constexpr double Pi = 3.14159265358979323846;

double Sine(double x);
double Cosine(double x);
double Atan2(double y, double x);
double Log2(double x);  // x > 0

// Integer hash to [0, 1): the seed of all noise.
double Hash01(int x, int y, int seed);
// Smooth value noise, about one feature per unit, in [0, 1).
double ValueNoise(double x, double y, int seed);
// Several octaves of value noise, in [0, 1).
double FractalNoise(double x, double y, int octaves, int seed);

double Clamp01(double value);
double SmoothStep(double edge0, double edge1, double value);
double Fraction(double value);

}  // namespace demo
