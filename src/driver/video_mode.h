// The video mode found at start, set again at the normal end.
#pragma once

// BIOS service 0Fh: keeps the current mode.
void SaveVideoMode();
// BIOS service 00h with the kept mode; this also clears the screen.
void RestoreVideoMode();
// Forgets the kept mode: mode 3 again, as at program load.
void ResetVideoMode();
