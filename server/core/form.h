#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hqserver {

// A decoded application/x-www-form-urlencoded body. Field order is kept; a repeated name keeps
// its first value, so a client cannot smuggle a second value past validation.
class Form {
 public:
  // Returns nullopt and sets error on malformed encoding (bad percent escape, empty name,
  // a control character after decoding other than tab, too many fields).
  static std::optional<Form> Parse(std::string_view body, std::string* error);

  const std::string* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  size_t Size() const { return fields_.size(); }
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

  static constexpr size_t kMaxFields = 64;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Strict decimal parsers: the whole text must be the number (no blanks, no trailing garbage).
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<double> ParseDecimal(std::string_view text);

// Collects the first validation failure while an operation reads its fields, so the answer
// names the field that was wrong.
class FieldReader {
 public:
  explicit FieldReader(const Form& form) : form_(form) {}

  // Text of 1..maxLen bytes (or 0..maxLen when allowEmpty).
  std::string Text(std::string_view name, size_t maxLen, bool allowEmpty = false);
  std::optional<std::string> OptionalText(std::string_view name, size_t maxLen);
  int64_t Int(std::string_view name, int64_t min, int64_t max);
  std::optional<int64_t> OptionalInt(std::string_view name, int64_t min, int64_t max);
  double Decimal(std::string_view name, double min, double max);
  std::optional<double> OptionalDecimal(std::string_view name, double min, double max);
  bool Flag(std::string_view name);  // "0"/"1", also "true"/"false"

  void Fail(std::string message);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  const Form& form_;
  std::string error_;
};

// Well-formed UTF-8 (no overlong forms, no surrogates). Text that is not would be refused by
// PostgreSQL at write time, turning a caller's mistake into a storage failure.
bool IsValidUtf8(std::string_view text);

// Device ids: 1..128 printable ASCII characters.
bool IsValidDeviceId(std::string_view id);

}  // namespace hqserver
