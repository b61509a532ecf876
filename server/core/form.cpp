/*
 * Turns a URL-encoded request body into checked, typed values. Form::Parse splits the body into
 * pairs and refuses broken encoding and control characters, but leaves UTF-8 and number syntax to
 * the moment a field is read. FieldReader then looks fields up by name, converts them and
 * remembers the first failure, so an operation can read its fields in a row and must test Ok()
 * before it uses the values. The number, UTF-8 and device id checks are free functions that keep
 * no state.
 */
#include "server/core/form.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace hqserver {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clears out first, so Parse can reuse one string for many pairs. On failure out holds a partial
// result. A decoded byte is not examined again: "%2B" gives a literal '+', not a space.
bool Decode(std::string_view in, std::string& out, std::string* error) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both hex digits must lie inside the input: "%41" at i = 0 passes because 2 < 3, while "%4"
      // has size 2 and is refused.
      if (i + 2 >= in.size()) {
        *error = "malformed form encoding: truncated percent escape";
        return false;
      }
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) {
        *error = "malformed form encoding: bad percent escape";
        return false;
      }
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Values may span lines (JSON from the client); names never contain control characters.
bool HasControl(std::string_view s, bool allowLineBreaks) {
  // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as below
  // 0x20.
  for (unsigned char c : s) {
    bool lineBreak = c == '\t' || c == '\n' || c == '\r';
    if ((c < 0x20 && !(allowLineBreaks && lineBreak)) || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<Form> Form::Parse(std::string_view body, std::string* error) {
  Form form;
  std::string name, value;
  size_t pos = 0;
  // The <= gives one more pass when the body is empty or ends in '&'; the empty pair then ends the
  // loop. An empty body is thus an empty form, not an error.
  while (pos <= body.size()) {
    size_t end = body.find('&', pos);
    if (end == std::string_view::npos) end = body.size();
    std::string_view pair = body.substr(pos, end - pos);
    pos = end + 1;
    if (pair.empty()) {
      if (end == body.size()) break;
      continue;  // tolerate "a=1&&b=2" and a trailing '&'
    }
    size_t eq = pair.find('=');
    std::string_view rawName = pair.substr(0, eq);
    // Without the npos test eq + 1 would wrap to 0, and a bare "flag" would get its own name as
    // value.
    std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    if (rawName.empty()) {
      *error = "malformed form encoding: empty field name";
      return std::nullopt;
    }
    // Decoding comes after the split, so an escaped '&' or '=' stays data instead of starting a
    // new pair or value.
    if (!Decode(rawName, name, error) || !Decode(rawValue, value, error)) return std::nullopt;
    if (HasControl(name, false) || HasControl(value, true)) {
      *error = "malformed form encoding: control character in field '" +
               (HasControl(name, false) ? std::string("?") : name) + "'";
      return std::nullopt;
    }
    // A repeated pair has passed the same checks by now, so a malformed duplicate still fails the
    // parse. A well-formed one is dropped and does not count towards kMaxFields.
    if (form.Find(name) == nullptr) {
      if (form.fields_.size() >= kMaxFields) {
        *error = "too many form fields";
        return std::nullopt;
      }
      form.fields_.emplace_back(name, value);
    }
    if (end == body.size()) break;
  }
  return form;
}

// The returned pointer refers into fields_, so it is valid only as long as the form lives.
const std::string* Form::Find(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (n == name) return &v;
  }
  return nullptr;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  if (*begin == '+') return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "1.2" leaves ptr at the point and is
  // refused. A value beyond int64_t is reported through ec.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  // Only the invariant form the client writes: optional sign, digits, optional point, digits,
  // optional exponent. strtod alone would also take "nan", "inf" and hex floats.
  size_t i = 0;
  if (text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together: ".5" and "5." pass, "-" and "." do
  // not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  errno = 0;
  double value = std::strtod(copy.c_str(), nullptr);
  // Well-formed text can still overflow: "1e999" becomes infinity and is refused here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The message must not be empty, because Ok() takes an empty error_ for success.
void FieldReader::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

std::string FieldReader::Text(std::string_view name, size_t maxLen, bool allowEmpty) {
  const std::string* v = form_.Find(name);
  if (v == nullptr) {
    Fail("missing field '" + std::string(name) + "'");
    return {};
  }
  // Lengths are counted in bytes, so one accented letter may use up two.
  if ((!allowEmpty && v->empty()) || v->size() > maxLen) {
    Fail("invalid field '" + std::string(name) + "': length must be " + (allowEmpty ? "0" : "1") +
         ".." + std::to_string(maxLen));
    return {};
  }
  if (!IsValidUtf8(*v)) {
    Fail("invalid field '" + std::string(name) + "': not UTF-8 text");
    return {};
  }
  return *v;
}

// An absent field is no failure, and a present but empty one gives "". Since Ok() covers the whole
// reader, an earlier failure also makes this return nullopt; the same holds for the other Optional
// readers.
std::optional<std::string> FieldReader::OptionalText(std::string_view name, size_t maxLen) {
  if (!form_.Has(name)) return std::nullopt;
  std::string v = Text(name, maxLen, true);
  if (!Ok()) return std::nullopt;
  return v;
}

// The 0 returned on failure may lie outside min..max; only Ok() tells it from a real value.
int64_t FieldReader::Int(std::string_view name, int64_t min, int64_t max) {
  const std::string* v = form_.Find(name);
  if (v == nullptr) {
    Fail("missing field '" + std::string(name) + "'");
    return 0;
  }
  auto parsed = ParseInt(*v);
  if (!parsed) {
    Fail("invalid field '" + std::string(name) + "': not an integer");
    return 0;
  }
  if (*parsed < min || *parsed > max) {
    Fail("invalid field '" + std::string(name) + "': out of range");
    return 0;
  }
  return *parsed;
}

std::optional<int64_t> FieldReader::OptionalInt(std::string_view name, int64_t min, int64_t max) {
  if (!form_.Has(name)) return std::nullopt;
  int64_t v = Int(name, min, max);
  if (!Ok()) return std::nullopt;
  return v;
}

double FieldReader::Decimal(std::string_view name, double min, double max) {
  const std::string* v = form_.Find(name);
  if (v == nullptr) {
    Fail("missing field '" + std::string(name) + "'");
    return 0;
  }
  auto parsed = ParseDecimal(*v);
  if (!parsed) {
    Fail("invalid field '" + std::string(name) + "': not a number");
    return 0;
  }
  if (*parsed < min || *parsed > max) {
    Fail("invalid field '" + std::string(name) + "': out of range");
    return 0;
  }
  return *parsed;
}

std::optional<double> FieldReader::OptionalDecimal(std::string_view name, double min, double max) {
  if (!form_.Has(name)) return std::nullopt;
  double v = Decimal(name, min, max);
  if (!Ok()) return std::nullopt;
  return v;
}

// The spellings are matched exactly, so "TRUE" is a failure. False is returned for that too.
bool FieldReader::Flag(std::string_view name) {
  const std::string* v = form_.Find(name);
  if (v == nullptr) {
    Fail("missing field '" + std::string(name) + "'");
    return false;
  }
  if (*v == "1" || *v == "true" || *v == "True") return true;
  if (*v == "0" || *v == "false" || *v == "False") return false;
  Fail("invalid field '" + std::string(name) + "': expected 0 or 1");
  return false;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      len = 2;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the inner loop, which would otherwise read past the end on a cut-off
    // sequence.
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 AF
    // decodes to 0x2F, below the 0x80 for two bytes, so it is refused as overlong.
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

bool IsValidDeviceId(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (unsigned char c : id) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace hqserver
