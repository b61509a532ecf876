#pragma once
// Dates as the stat store keeps them: a count of 100-nanosecond ticks from
// 0001-01-01 00:00:00, stored as a long entry. The program's DateTime (a time
// point of the same ticks) is what Get and Set of a date stat exchange.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/runtime/date_time_extensions.h"

namespace vtx::DateTicks {

inline constexpr std::int64_t MinTicks = 0;
// 9999-12-31 23:59:59.9999999, the last representable instant.
inline constexpr std::int64_t MaxTicks = 3155378975999999999;
inline constexpr std::int64_t TicksPerMillisecond = 10'000;
inline constexpr std::int64_t TicksPerSecond = 10'000'000;
inline constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
// Ticks at 1970-01-01 00:00:00.
inline constexpr std::int64_t UnixEpochTicks = 621355968000000000;

inline bool IsValid(std::int64_t ticks) { return ticks >= MinTicks && ticks <= MaxTicks; }

std::int64_t FromDate(DateTime date);
// Exact both ways: a date read and written back keeps every tick.
DateTime ToDate(std::int64_t ticks);
std::int64_t FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Decodes a stored long that is not plain ticks: the binary form packs a kind
// into the top two bits, 01 for UTC ticks, a set top bit for the UTC ticks of
// a local time, which comes back as local ticks. Throws std::invalid_argument
// for a value that decodes neither way.
std::int64_t FromBinary(std::int64_t data);
// The binary form of local ticks (top bit set, UTC ticks below), the way
// older builds wrote local dates.
std::int64_t ToLocalBinary(std::int64_t localTicks);

// The local time's offset from UTC at a UTC instant, in ticks; nothing when
// the system cannot tell.
std::optional<std::int64_t> LocalUtcOffset(std::int64_t utcTicks);

// "MM/dd/yyyy HH:mm:ss", the same whatever the device's language; nothing
// for a count outside the date range.
std::optional<std::string> ToInvariantString(std::int64_t ticks);

}  // namespace vtx::DateTicks
