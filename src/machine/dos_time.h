// DOS packed dates and times and the host's clock, in local time with DOS's
// two-second resolution.
#pragma once

#include <cstdint>
#include <ctime>

namespace machine::internal {

// A host time as DOS date and time; a time before 1980 reads as 1 January
// 1980 00:00, one after 2107 as the last moment DOS can give.
void PackDosTime(time_t when, uint16_t* date, uint16_t* time);
// The host time of a DOS date and time, or false when they name no moment
// that exists (month 13, 30 February, 24:00, 60 minutes, 60 seconds).
bool UnpackDosTime(uint16_t date, uint16_t time, time_t* when);
// Forgets the conversions kept from an earlier boot.
void ResetDosTimes();

}  // namespace machine::internal
