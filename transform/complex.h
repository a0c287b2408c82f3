// A complex number as two doubles, real part first. Every operation is written out term by term
// so that its rounding is the same in every build; no operation conjugates.
#pragma once

#include <cmath>

namespace blocklab::transform {

struct Complex {
  double re = 0.0;
  double im = 0.0;

  constexpr Complex() = default;
  constexpr Complex(double real, double imaginary) : re(real), im(imaginary) {}
  constexpr explicit Complex(double real) : re(real), im(0.0) {}

  constexpr double real() const { return re; }
  bool operator==(const Complex&) const = default;
};

constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

constexpr Complex operator*(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

constexpr Complex operator*(Complex a, double r) { return {a.re * r, a.im * r}; }

// Smith's division; a tie of |b.re| and |b.im| takes the second branch.
constexpr Complex operator/(Complex a, Complex b) {
  if (std::fabs(b.re) > std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double d = (r * r + 1.0) * b.re;
    return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
  }
  const double r = b.re / b.im;
  const double d = (r * r + 1.0) * b.im;
  return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

inline Complex exp(Complex z) {
  const double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

}  // namespace blocklab::transform
