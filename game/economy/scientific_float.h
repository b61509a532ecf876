#pragma once
// ScientificFloat: a float mantissa and an int power of ten, for amounts far
// beyond 64-bit range. Value = Prefix x 10^Power.
//
// A ScientificFloat is a handle to a shared number object: copying the handle
// shares the object (Round/FloorToInt and the setters change every handle's
// view), Clone() makes an independent object. A handle may also be absent
// (ScientificFloat(nullptr)); only ==, != and IsNull() accept an absent one,
// every other use throws NullValueError.
//
// Ownership is shared, so a PropertyChanged handler must not hold a handle to
// the very number it listens to (that would keep the object alive forever).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "game/economy/decimal.h"
#include "game/economy/errors.h"

namespace game {

class ScientificFloat {
 public:
  // Zero, a new object.
  ScientificFloat();
  // Normalised so that 1 <= |prefix| < 10, or (0, 0). Throws
  // std::invalid_argument("Prefix of a scientific expression should be
  // higher than 1!") for a prefix that cannot be normalised (also the
  // infinities); a NaN prefix is kept with the power as given. A power
  // beyond the int range saturates: above it the value becomes (+-9.99999,
  // largest int), below it zero.
  ScientificFloat(float prefix, int power);
  // An absent value.
  ScientificFloat(std::nullptr_t);  // NOLINT

  // Implicit conversions, as through Extensions::Scientify.
  ScientificFloat(float value);         // NOLINT
  ScientificFloat(double value);        // NOLINT
  ScientificFloat(int value);           // NOLINT
  ScientificFloat(std::int64_t value);  // NOLINT
  ScientificFloat(const Decimal& value);  // NOLINT

  // Sharing copies: the same object.
  ScientificFloat(const ScientificFloat&) = default;
  ScientificFloat(ScientificFloat&&) noexcept = default;
  ScientificFloat& operator=(const ScientificFloat&) = default;
  ScientificFloat& operator=(ScientificFloat&&) noexcept = default;

  // An independent object with the same prefix and power (no listeners).
  ScientificFloat Clone() const;
  bool IsNull() const { return !_state; }
  bool IsSameObject(const ScientificFloat& other) const { return _state == other._state; }

  float Prefix() const;
  int Power() const;
  // Store the value as given (no normalisation); PropertyChanged is raised
  // only if it differs from the stored one.
  void SetPrefix(float prefix);
  void SetPower(int power);
  engine::Event<>& PropertyChanged() const;

  // New objects at each call.
  static ScientificFloat Zero();
  static ScientificFloat MaxValue();
  // The tiniest positive value (9.99999 x 10^smallest int), not a negative one.
  static ScientificFloat MinValue();

  static ScientificFloat Max(const ScientificFloat& a, const ScientificFloat& b);
  static ScientificFloat Min(const ScientificFloat& a, const ScientificFloat& b);

  explicit operator double() const;
  // Truncates; negative values and NaN give 0, values beyond the range the
  // largest unsigned 64-bit value.
  explicit operator std::uint64_t() const;

  // "1.5E+3", "2.5E-2".
  std::string ToString() const;

  friend ScientificFloat operator+(const ScientificFloat& a, const ScientificFloat& b);
  friend ScientificFloat operator-(const ScientificFloat& a, const ScientificFloat& b);
  friend ScientificFloat operator*(const ScientificFloat& a, const ScientificFloat& b);
  // Throws DivideByZeroError when b is zero.
  friend ScientificFloat operator/(const ScientificFloat& a, const ScientificFloat& b);
  friend ScientificFloat operator%(const ScientificFloat& a, const ScientificFloat& b);
  friend bool operator==(const ScientificFloat& a, const ScientificFloat& b);
  friend bool operator!=(const ScientificFloat& a, const ScientificFloat& b);
  // The power decides first, also for negative and zero values.
  friend bool operator<(const ScientificFloat& a, const ScientificFloat& b);
  friend bool operator>(const ScientificFloat& a, const ScientificFloat& b);
  friend bool operator<=(const ScientificFloat& a, const ScientificFloat& b);
  friend bool operator>=(const ScientificFloat& a, const ScientificFloat& b);

 private:
  struct State {
    float prefix = 0;
    int power = 0;
    engine::Event<> propertyChanged;
  };
  explicit ScientificFloat(std::shared_ptr<State> state) : _state(std::move(state)) {}
  static ScientificFloat Normalised(float prefix, std::int64_t power);
  static ScientificFloat Raw(float prefix, int power);
  static ScientificFloat AddInternal(const ScientificFloat& a, float bPrefix, int bPower);
  static ScientificFloat MultiplyInternal(float aPrefix, float bPrefix, std::int64_t aPower,
                                          std::int64_t bPower);
  const State& Get() const;
  State& Get();

  std::shared_ptr<State> _state;
};

}  // namespace game
