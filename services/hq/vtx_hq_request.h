#pragma once
// VtxHqRequest: one POST to HQ as a routine step, and what the reporters make
// of failed answers.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/http_client.h"
#include "engine/routine/routine.h"

namespace vtx {

class VtxHqRequest {
 public:
  // Posts the form and waits, a frame at a time, until the answer (or the
  // failure) is in `result`. timeoutSeconds <= 0: none.
  static engine::Routine Send(std::string url, engine::HttpForm form, float timeoutSeconds,
                              std::shared_ptr<engine::HttpResponse> result);

  // Seconds until the next attempt: the interval, or the server's
  // Retry-After when an overloaded or rate-limiting server asks for longer
  // (bounded to an hour).
  static float RetryDelay(const engine::HttpResponse& response, float interval);
  // Runs `action` once `seconds` have passed on the network's clock (real
  // time, never the game's, which may race or stand still). Under a key, a
  // second wait is refused, or replaces the first with overrideIfExists.
  static void AfterRetryDelay(float seconds, std::function<void()> action,
                              std::optional<std::string> key = std::nullopt, bool overrideIfExists = false);
  // A rate limit or an overload: the server did not take the request.
  static bool IsBusy(const engine::HttpResponse& response);
  // A key of its own for a routine that may run beside others of its kind
  // (the routine controller refuses a second routine under one key).
  static std::string UniqueKey(const char* name);
};

}  // namespace vtx
