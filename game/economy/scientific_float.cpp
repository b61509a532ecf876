/*
 * Does arithmetic, comparison and conversion on numbers kept as a float mantissa and an int power
 * of ten in a shared State. Operators read their operands through Get, which throws for an absent
 * handle, and work out new powers in 64 bits. Sums go through AddInternal, products and quotients
 * through MultiplyInternal, and both end in Normalised, which restores the mantissa range and
 * saturates the power. Raw stores fields unchecked, for values already in their final form. Some
 * results are an operand's own handle rather than a new object, so changing such a result changes
 * the operand.
 */
#include "game/economy/scientific_float.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "game/economy/extensions.h"
#include "game/economy/number_text.h"

namespace game {
namespace {

constexpr const char* kPrefixError = "Prefix of a scientific expression should be higher than 1!";
constexpr float kMaxPrefix = 9.99999f;
// Serves both as the last index of the table in PowerOfTen and as the widest power gap that + and
// - still compute. Raising it needs more table entries, or the lookup reads past the end.
constexpr int kShortcutPowers = 30;

double PowerOfTen(std::int64_t n) {
  static const double kTable[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                  1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                  1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30};
  if (n >= 0 && n <= kShortcutPowers) return kTable[n];
  // Reached for negative n and for n above 30; far out the result becomes 0 or infinity, which
  // callers have to allow for.
  return std::pow(10.0, static_cast<double>(n));
}

// Intermediate mantissas that left the float range come back as the largest
// displayable mantissa rather than as infinities.
float ClampPrefix(double value) {
  // The comparison is made in double, before narrowing. NaN fails both tests and passes through
  // the cast unchanged.
  constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
  if (value >= kFloatMax) return 9.99f;
  if (value <= -kFloatMax) return -9.99f;
  return static_cast<float>(value);
}

// log10 of a finite non-zero magnitude as a whole number; 0 for anything
// else, which normalisation then refuses or clamping has already handled.
std::int64_t WholeLog10(double magnitude, bool truncate) {
  if (!std::isfinite(magnitude) || magnitude <= 0) return 0;
  const double d = std::log10(magnitude);
  // The two modes differ below 1: log10(0.05) is about -1.3, which floors to -2 but truncates to
  // -1.
  return static_cast<std::int64_t>(truncate ? std::trunc(d) : std::floor(d));
}

std::int64_t PowerDistance(int a, int b) {
  // Widened before subtracting, because the distance between the largest and smallest int does not
  // fit in an int.
  return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

// NaN differs from itself, so a plain == would make SetPrefix raise its event each time NaN is
// stored again.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

ScientificFloat::ScientificFloat() : _state(std::make_shared<State>()) {}

ScientificFloat::ScientificFloat(float prefix, int power) : ScientificFloat(Normalised(prefix, power)) {}

ScientificFloat::ScientificFloat(std::nullptr_t) {}

// Scientify has to build its result without the converting constructor for the same type, or the
// two would call each other without end.
ScientificFloat::ScientificFloat(float value) : ScientificFloat(Extensions::Scientify(value)) {}
ScientificFloat::ScientificFloat(double value) : ScientificFloat(Extensions::Scientify(value)) {}
ScientificFloat::ScientificFloat(int value) : ScientificFloat(Extensions::Scientify(Decimal(value))) {}
ScientificFloat::ScientificFloat(std::int64_t value)
    : ScientificFloat(Extensions::Scientify(Decimal(value))) {}
ScientificFloat::ScientificFloat(const Decimal& value) : ScientificFloat(Extensions::Scientify(value)) {}

// Makes a new object without listeners. The caller answers for the mantissa range, as nothing is
// checked here.
ScientificFloat ScientificFloat::Raw(float prefix, int power) {
  auto state = std::make_shared<State>();
  state->prefix = prefix;
  state->power = power;
  return ScientificFloat(std::move(state));
}

// Brings the mantissa into 1 <= |prefix| < 10 and moves the difference into the power: (250, 1)
// has k = 2 and becomes (2.5, 3), (0.05, 0) has k = -2 and becomes (5, -2). The power is 64-bit so
// that adding k at the ends of the int range cannot overflow.
ScientificFloat ScientificFloat::Normalised(float prefix, std::int64_t power) {
  // Negative zero also lands here, so each zero built this way is (0, 0) whatever power came with
  // it.
  if (prefix == 0) return Raw(0, 0);
  // NaN is neither at least 10 nor below 1: it is kept as it came, the way
  // float arithmetic carries it on.
  if (std::isnan(prefix)) {
    constexpr std::int64_t lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return Raw(prefix, static_cast<int>(power < lowest ? lowest : power > highest ? highest : power));
  }
  // Sums and products pass through ClampPrefix first, so an infinity arrives here only from the
  // public prefix and power constructor.
  if (std::isinf(prefix)) throw std::invalid_argument(kPrefixError);
  float a = std::fabs(prefix);
  if (a >= 10 || a < 1) {
    const std::int64_t k = WholeLog10(a, false);
    a = static_cast<float>(static_cast<double>(a) / PowerOfTen(k));
    power += k;
  }
  if (a < 1) throw std::invalid_argument(kPrefixError);
  // A mantissa just below a power of ten can round up to 10 as a float; keep
  // the 1 <= |prefix| < 10 promise.
  if (a >= 10) {
    // For example 1e-5f is stored as about 9.9999997e-06: the floor gives k = -6, the quotient
    // rounds to 10.0f, and this step turns it into 1 with power -5.
    a /= 10;
    power += 1;
  }
  const float sign = prefix < 0 ? -1.0f : 1.0f;
  // Checked after the last change to the power, since both k and the carry above can push it out
  // of range.
  if (power > std::numeric_limits<int>::max()) return Raw(sign * kMaxPrefix, std::numeric_limits<int>::max());
  if (power < std::numeric_limits<int>::min()) return Raw(0, 0);
  return Raw(sign * a, static_cast<int>(power));
}

const ScientificFloat::State& ScientificFloat::Get() const {
  if (!_state) throw NullValueError("ScientificFloat is null");
  return *_state;
}

ScientificFloat::State& ScientificFloat::Get() {
  if (!_state) throw NullValueError("ScientificFloat is null");
  return *_state;
}

ScientificFloat ScientificFloat::Clone() const {
  const State& s = Get();
  // Raw rather than Normalised, so a mantissa left out of range by SetPrefix is copied as it
  // stands.
  return Raw(s.prefix, s.power);
}

float ScientificFloat::Prefix() const { return Get().prefix; }
int ScientificFloat::Power() const { return Get().power; }

void ScientificFloat::SetPrefix(float prefix) {
  State& s = Get();
  if (SameFloat(s.prefix, prefix)) return;
  // Stored before the event is raised, so handlers read the new value. Changing both mantissa and
  // power takes two calls, and listeners see the half-changed number in between.
  s.prefix = prefix;
  s.propertyChanged.Raise();
}

void ScientificFloat::SetPower(int power) {
  State& s = Get();
  if (s.power == power) return;
  s.power = power;
  s.propertyChanged.Raise();
}

engine::Event<>& ScientificFloat::PropertyChanged() const {
  if (!_state) throw NullValueError("ScientificFloat is null");
  // A shared_ptr does not pass const on to its object, so even a const handle can be subscribed
  // to.
  return _state->propertyChanged;
}

ScientificFloat ScientificFloat::Zero() { return Raw(0, 0); }
ScientificFloat ScientificFloat::MaxValue() { return Raw(kMaxPrefix, std::numeric_limits<int>::max()); }
ScientificFloat ScientificFloat::MinValue() { return Raw(kMaxPrefix, std::numeric_limits<int>::min()); }

// Returns a handle to the chosen argument's own object, not a copy. On a tie Max gives b and Min
// gives a.
ScientificFloat ScientificFloat::Max(const ScientificFloat& a, const ScientificFloat& b) { return a > b ? a : b; }
ScientificFloat ScientificFloat::Min(const ScientificFloat& a, const ScientificFloat& b) { return a > b ? b : a; }

ScientificFloat::operator double() const {
  const State& s = Get();
  // SetPrefix(0) can leave a large power behind, and 0 times an infinite power of ten would be
  // NaN.
  if (s.prefix == 0) return 0.0;
  return static_cast<double>(s.prefix) * PowerOfTen(s.power);
}

ScientificFloat::operator std::uint64_t() const {
  const double d = static_cast<double>(*this);
  // Written as a negated test so that NaN is caught along with zero and negatives.
  if (!(d > 0)) return 0;
  // The bound is 2^64; casting a double at or above it to uint64_t would be undefined.
  if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(d);
}

std::string ScientificFloat::ToString() const {
  const State& s = Get();
  return number_text::DefaultText(s.prefix) + (s.power < 0 ? "E" : "E+") + std::to_string(s.power);
}

// Scales both terms to the lower power, adds, then normalises: 1.5E+3 + 2.5E+2 uses m = 2, adds 15
// and 2.5, and with k = 1 gives 1.75E+3. Callers keep the powers at most 30 apart. The second term
// comes as bare fields so that subtraction can negate it without touching b.
ScientificFloat ScientificFloat::AddInternal(const ScientificFloat& a, float bPrefix, int bPower) {
  const State& sa = a.Get();
  const std::int64_t m = sa.power < bPower ? sa.power : bPower;
  const float x = ClampPrefix(static_cast<double>(sa.prefix) * PowerOfTen(sa.power - m));
  const float y = ClampPrefix(static_cast<double>(bPrefix) * PowerOfTen(bPower - m));
  const double sum = static_cast<double>(x) + static_cast<double>(y);
  if (sum == 0) return Zero();
  const std::int64_t k = WholeLog10(std::fabs(sum), false);
  return Normalised(ClampPrefix(sum / PowerOfTen(k)), m + k);
}

ScientificFloat ScientificFloat::MultiplyInternal(float aPrefix, float bPrefix, std::int64_t aPower,
                                                  std::int64_t bPower) {
  const float p = aPrefix * bPrefix;
  // Truncation may leave a product below 1 one step short: 0.05 has k = -1 and becomes 0.5, which
  // Normalised then finishes as 5.
  const std::int64_t k = WholeLog10(std::fabs(static_cast<double>(p)), true);
  return Normalised(ClampPrefix(static_cast<double>(p) / PowerOfTen(k)), aPower + bPower + k);
}

ScientificFloat operator+(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  // A float holds about seven digits, so between normalised non-zero terms this far apart the
  // smaller cannot show in the sum. The result is the operand's own object.
  if (PowerDistance(sa.power, sb.power) > kShortcutPowers) return a > b ? a : b;
  return ScientificFloat::AddInternal(a, sb.prefix, sb.power);
}

ScientificFloat operator-(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  if (PowerDistance(sa.power, sb.power) > kShortcutPowers) {
    if (a >= b) return a;
    return ScientificFloat::Raw(-sb.prefix, sb.power);
  }
  return ScientificFloat::AddInternal(a, -sb.prefix, sb.power);
}

ScientificFloat operator*(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  if (sa.prefix == 0 || sb.prefix == 0) return ScientificFloat::Zero();
  return ScientificFloat::MultiplyInternal(sa.prefix, sb.prefix, sa.power, sb.power);
}

ScientificFloat operator/(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  // Tested before the divisor, so zero divided by zero is zero and does not throw.
  if (sa.prefix == 0) return ScientificFloat::Zero();
  if (sb.prefix == 0) throw DivideByZeroError();
  // Taking 10/b and one power less keeps the factor at or above 1: 1/4 is 2.5 with power -1. The
  // power is widened before negation because the smallest int has no int counterpart.
  return ScientificFloat::MultiplyInternal(sa.prefix, 10.0f / sb.prefix, sa.power,
                                           -static_cast<std::int64_t>(sb.power) - 1);
}

ScientificFloat operator%(const ScientificFloat& a, const ScientificFloat& b) {
  // Division always returns a new object, so cutting q in place cannot alter a or b.
  ScientificFloat q = a / b;
  if (q.Power() < 0) {
    q.SetPrefix(0);
  } else {
    // Cuts the mantissa only: 7500 % 3 has the quotient 2.5E+3, cut to 2E+3, which leaves 7500 -
    // 6000 = 1500.
    q.SetPrefix(std::trunc(q.Prefix()));
  }
  return a - b * q;
}

bool operator==(const ScientificFloat& a, const ScientificFloat& b) {
  if (a.IsNull() && b.IsNull()) return true;
  if (a.IsNull() || b.IsNull()) return false;
  const auto& sa = *a._state;
  const auto& sb = *b._state;
  // Zeros are equal whatever their powers, since SetPrefix(0) keeps the old power.
  if (sa.prefix == 0 && sb.prefix == 0) return true;
  return sa.power == sb.power && sa.prefix == sb.prefix;
}

bool operator!=(const ScientificFloat& a, const ScientificFloat& b) { return !(a == b); }

bool operator>(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  return sa.power > sb.power || (sa.power == sb.power && sa.prefix > sb.prefix);
}

bool operator<(const ScientificFloat& a, const ScientificFloat& b) {
  const auto& sa = a.Get();
  const auto& sb = b.Get();
  return sa.power < sb.power || (sa.power == sb.power && sa.prefix < sb.prefix);
}

// Equality is asked first, so two zeros with different powers satisfy both >= and <=.
bool operator>=(const ScientificFloat& a, const ScientificFloat& b) { return a == b || a > b; }
bool operator<=(const ScientificFloat& a, const ScientificFloat& b) { return a == b || a < b; }

}  // namespace game
