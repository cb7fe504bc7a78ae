// The copy engine's time-stamp check switch (see timestamp_check.h).
#include "copy/timestamp_check.h"

namespace {

struct TimeStampCheckState {
    bool on;
};
constexpr TimeStampCheckState kTimeStampCheckInitial = {false};
TimeStampCheckState timeStampCheck = kTimeStampCheckInitial;

}  // namespace

const bool& TimeStampCheckOn = timeStampCheck.on;

void ResetTimeStampCheck() {
    timeStampCheck = kTimeStampCheckInitial;
}

void SetTimeStampCheck(bool on) {
    timeStampCheck.on = on;
}
