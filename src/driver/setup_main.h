// The installer's entry point, as the DOS program's main.
#pragma once

// Runs the whole installation; never returns (it ends the process).
void SetupMain();
