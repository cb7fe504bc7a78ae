// The copy engine's time-stamp check switch (see timestamp_check.h).
#include "copy/timestamp_check.h"

bool TimeStampCheckOn = false;

void SetTimeStampCheck(bool on) {
    TimeStampCheckOn = on;
}
