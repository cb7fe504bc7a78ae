// What a run of the installer ended on, told to the launcher for the line a
// headless run ends with: the fatal message, or the closing screen.
#pragma once

// After a run that ended with code: the fatal message as it stands on
// screen line 22, or "closing screen NAME" for an end through the closing
// screen (codes 1 and 2); null for anything else. Valid until the next call.
const char* SetupOutcomeText(int code);
