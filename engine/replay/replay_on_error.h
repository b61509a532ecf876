#pragma once
// ReplayOnError: while it lives, the first error or failed assertion the
// console log hears saves the session recorded so far (the recorder's
// bounded memory of it) into a folder, so that the bug report carries the
// run that met it. Once per run: what follows the first error is most
// often its consequence, and one file is what a report needs.
//
// The one error hook of the log is its own while it lives.
#include <string>

namespace engine {

class ReplayRecorder;

class ReplayOnError {
 public:
  ReplayOnError(const ReplayRecorder& recorder, std::string folder);
  ~ReplayOnError();
  ReplayOnError(const ReplayOnError&) = delete;
  ReplayOnError& operator=(const ReplayOnError&) = delete;

  // The file saved (empty until an error, and when it could not be written).
  const std::string& Saved() const { return _saved; }

 private:
  const ReplayRecorder& _recorder;
  std::string _folder;
  std::string _saved;
  bool _fired = false;
};

}  // namespace engine
