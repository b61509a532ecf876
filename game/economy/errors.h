#pragma once
// Errors of the number library. An argument error is std::invalid_argument.
#include <stdexcept>
#include <string>

namespace game {

// Text that does not read as the number it should be.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Division by a zero value.
class DivideByZeroError : public std::domain_error {
 public:
  DivideByZeroError() : std::domain_error("Attempted to divide by zero.") {}
};

// Arithmetic or comparison on an absent ScientificFloat.
class NullValueError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace game
