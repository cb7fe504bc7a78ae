// The copy engine's time-stamp check switch: while it is off, the flag that
// asks before replacing a newer destination file has no effect.
#pragma once

// Off until start-up switches it on (SetTimeStampCheck). A read-only view.
extern const bool& TimeStampCheckOn;

void SetTimeStampCheck(bool on);
// Off again, as at program load.
void ResetTimeStampCheck();
