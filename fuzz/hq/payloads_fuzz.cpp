// Feeds arbitrary bytes to every parser that sees client input. The first byte picks the
// parser so one corpus covers them all; a form body is also decoded and its fields re-parsed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/core/form.h"
#include "server/core/payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (data[0] % 8) {
    case 0: {
      auto form = hqserver::Form::Parse(text, &error);
      if (form) {
        hqserver::FieldReader reader(*form);
        (void)reader.Int("gameId", 1, INT64_MAX);
        (void)reader.Decimal("clientApiVersion", 0, 1000);
        if (const auto* p = form->Find("progress")) (void)hqserver::ParseProgress(*p, &error);
        if (const auto* s = form->Find("sessionData")) (void)hqserver::ParseSessionData(*s, &error);
        if (const auto* d = form->Find("deviceId")) (void)hqserver::IsValidDeviceId(*d);
      }
      break;
    }
    case 1: (void)hqserver::ParseProgress(text, &error); break;
    case 2: (void)hqserver::ParseSessionData(text, &error); break;
    case 3: (void)hqserver::ParseConversionData(text, &error); break;
    case 4: (void)hqserver::ParseKeyList(text, &error); break;
    case 5: (void)hqserver::ParseGameSettings(text, &error); break;
    case 6: (void)hqserver::ParseAbTests(text, &error); break;
    default: (void)hqserver::ParseDecimal(text); (void)hqserver::ParseInt(text); break;
  }
  return 0;
}
