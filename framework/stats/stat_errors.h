#pragma once
// The error types the stat store raises. They mirror the kinds of failure its
// callers tell apart: a value read or written as the wrong type, a key that is
// not there, a duplicate key, an operation a collection does not offer.
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace vtx {

class InvalidCastException : public std::bad_cast {
 public:
  InvalidCastException() = default;
  explicit InvalidCastException(std::string message) : _message(std::move(message)) {}
  const char* what() const noexcept override { return _message.empty() ? std::bad_cast::what() : _message.c_str(); }
  // The message given at the throw; empty for a plain invalid cast.
  const std::string& Message() const noexcept { return _message; }

 private:
  std::string _message;
};

class KeyNotFoundException : public std::out_of_range {
 public:
  explicit KeyNotFoundException(const std::string& key)
      : std::out_of_range("The given key '" + key + "' was not present in the dictionary.") {}
};

class DuplicateKeyException : public std::invalid_argument {
 public:
  explicit DuplicateKeyException(const std::string& key)
      : std::invalid_argument("An item with the same key has already been added. Key: " + key) {}
};

class NotImplementedException : public std::logic_error {
 public:
  explicit NotImplementedException(const std::string& what) : std::logic_error(what + " is not supported") {}
};

}  // namespace vtx
