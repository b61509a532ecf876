#pragma once

namespace hqserver {

// "ServerReturnCode" values. The progress reporter retries only on Transient (or an unparsable
// answer), so every failure that may heal by itself must map to Transient.
enum class ReturnCode : int {
  Transient = -1,
  Ok = 0,
  InvalidField = 1,
  UnknownGame = 2,
  WrongSecret = 3,
  UnknownPlayer = 4,
  RateLimited = 5,  // no longer sent: a limited request is Transient with HTTP 429
  UnknownOperation = 6,
  BodyTooLarge = 7,
  ReceiptOfOtherPlayer = 8,
  ReceiptRejected = 9,
  PlayerTokenRefused = 10,  // a wrong player token, or none for a player who has used one
};

inline int ToInt(ReturnCode code) { return static_cast<int>(code); }

}  // namespace hqserver
