#pragma once
// The error types the stat store raises. They mirror the kinds of failure its
// callers tell apart: a value read or written as the wrong type, a key that is
// not there, a duplicate key, an operation a collection does not offer.
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "framework/runtime/dictionary_errors.h"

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

class NotImplementedException : public std::logic_error {
 public:
  explicit NotImplementedException(const std::string& what) : std::logic_error(what + " is not supported") {}
};

}  // namespace vtx
