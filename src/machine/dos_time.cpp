// Conversions between DOS packed dates and times and host times:
//   date = (year - 1980) << 9 | month << 5 | day
//   time = hour << 11 | minute << 5 | seconds / 2
#include "machine/dos_time.h"

#include <cstdlib>
#include <cstring>

namespace machine::internal {

namespace {

// The host's mktime looks at the zone file again on every call; the copy
// engine sets one stamp per file, mostly the same few stamps. Conversions are
// kept for the boot (the zone is taken as loaded once per boot), keyed also
// by the TZ variable so that a changed TZ is converted afresh.
constexpr int kKeptTimes = 8;
constexpr size_t kZoneNameSize = 64;

struct KeptTime {
    bool used;
    uint16_t date;
    uint16_t time;
    time_t when;
};

struct DosTimeState {
    KeptTime kept[kKeptTimes];
    int next;                  // the slot the next conversion replaces
    bool zoneSet;              // TZ was set when the kept conversions were made
    char zone[kZoneNameSize];  // its value then
};

constexpr DosTimeState kInitialDosTimeState{};
DosTimeState timeState = kInitialDosTimeState;

// True when TZ reads as it did for the kept conversions; otherwise forgets
// them and notes the new value. False also when TZ is too long to note, so
// that nothing is kept under it.
bool SameZone() {
    const char* zone = std::getenv("TZ");
    bool same = (zone == nullptr && !timeState.zoneSet) ||
                (zone != nullptr && timeState.zoneSet && std::strcmp(zone, timeState.zone) == 0);
    if (same) {
        return true;
    }
    timeState = kInitialDosTimeState;
    if (zone == nullptr) {
        return true;
    }
    if (std::strlen(zone) >= kZoneNameSize) {
        return false;
    }
    timeState.zoneSet = true;
    std::strcpy(timeState.zone, zone);
    return true;
}

constexpr uint16_t kFirstDate = (1 << 5) | 1;  // 1 January 1980
constexpr uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;
constexpr uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

void PackDosTime(time_t when, uint16_t* date, uint16_t* time) {
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        *date = kFirstDate;
        *time = 0;
        return;
    }
    if (local.tm_year > 80 + 127) {
        *date = kLastDate;
        *time = kLastTime;
        return;
    }
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    *date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                  local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
}

bool UnpackDosTime(uint16_t date, uint16_t time, time_t* when) {
    int year = 1980 + (date >> 9);
    int month = (date >> 5) & 0x0F;
    int day = date & 0x1F;
    int hour = time >> 11;
    int minute = (time >> 5) & 0x3F;
    int seconds = (time & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || seconds > 58) {
        return false;
    }
    bool keep = SameZone();
    if (keep) {
        for (const KeptTime& kept : timeState.kept) {
            if (kept.used && kept.date == date && kept.time == time) {
                *when = kept.when;
                return true;
            }
        }
    }
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = seconds;
    local.tm_isdst = -1;
    time_t result = mktime(&local);
    if (result == static_cast<time_t>(-1)) {
        return false;
    }
    if (keep) {
        timeState.kept[timeState.next] = KeptTime{true, date, time, result};
        timeState.next = (timeState.next + 1) % kKeptTimes;
    }
    *when = result;
    return true;
}

void ResetDosTimes() {
    timeState = kInitialDosTimeState;
}

}  // namespace machine::internal
