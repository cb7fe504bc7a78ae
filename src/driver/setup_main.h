// The installer's entry point, as the DOS program's main.
#pragma once

// Runs the whole installation; never returns (it ends the process).
void SetupMain();

// Puts every static of the program back to its value at load, as a fresh
// start of the program would find it; SetupMain begins with it, and hosts
// that run the program's code more than once in one process call it between
// runs.
void ResetProgramData();
