#pragma once
// Raised when a stat's bounds are asked for with a type that has none.
#include <stdexcept>
#include <string>

#include "framework/stats/stat_type.h"

namespace vtx {

class CustomStatException : public std::runtime_error {
 public:
  explicit CustomStatException(const StatType& type);

  template <class T>
  static CustomStatException For() {
    return CustomStatException(StatTypeOf<T>());
  }
};

}  // namespace vtx
