#pragma once
// The errors of the framework's dictionaries: a key that is not there, a key
// that is there already. The stat store raises them too.
#include <stdexcept>
#include <string>

namespace vtx {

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

}  // namespace vtx
