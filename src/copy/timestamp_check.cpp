// The copy engine's time-stamp check switch (see timestamp_check.h).
#include "copy/timestamp_check.h"

namespace {

constexpr bool kTimeStampCheckInitial = false;

}  // namespace

bool TimeStampCheckOn = kTimeStampCheckInitial;

void ResetTimeStampCheck() {
    TimeStampCheckOn = kTimeStampCheckInitial;
}

void SetTimeStampCheck(bool on) {
    TimeStampCheckOn = on;
}
