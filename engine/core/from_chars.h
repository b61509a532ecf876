// Floating-point std::from_chars, for every C++ library the game is built with.
//
// The C++ library of Android's NDK (libc++) has std::from_chars for integers
// only. These read a float or a double with the same contract: the plain
// decimal form ("-1.5", "2e-3", "inf", "nan"), no leading '+' or blank, no
// hexadecimal; never the current locale's decimal point. `ptr` ends where the
// number ends; out of range (overflow, or a non-zero number that becomes zero)
// is result_out_of_range with `value` left as it was.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace engine {

namespace from_chars_detail {

template <class T>
T ReadC(const char* text, char** end) {
#if defined(__ANDROID__)
  // Bionic reads '.' as the decimal point in every locale.
  if constexpr (sizeof(T) == sizeof(float)) {
    return std::strtof(text, end);
  } else {
    return std::strtod(text, end);
  }
#else
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if constexpr (sizeof(T) == sizeof(float)) {
    return strtof_l(text, end, c);
  } else {
    return strtod_l(text, end, c);
  }
#endif
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // What strtod reads beyond from_chars: blanks and '+' in front (refused), and
  // "0x..." (only its "0" is a number here).
  if (p == last || *p == '+' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return {first, std::errc::invalid_argument};
  const char* stop = last;
  if (*p == '0' && p + 1 != last && (p[1] == 'x' || p[1] == 'X')) stop = p + 1;
  const std::string text(first, stop);  // strtod needs the terminator
  char* end = nullptr;
  errno = 0;
  const T read = ReadC<T>(text.c_str(), &end);
  const int error = errno;
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  // ERANGE also comes with subnormal results, which from_chars gives as they are.
  if (error == ERANGE && (std::isinf(read) || read == 0)) return {ptr, std::errc::result_out_of_range};
  value = read;
  return {ptr, std::errc()};
}

}  // namespace from_chars_detail

inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return from_chars_detail::Read(first, last, value);
}

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return from_chars_detail::Read(first, last, value);
}

}  // namespace engine
