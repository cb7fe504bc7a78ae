// The installer's entry point, as the DOS program's main.
#pragma once

// Runs the whole installation; never returns (it ends the process).
void SetupMain();

// Puts every static of the program back to its value at load, as a fresh
// load of the program finds it. It forgets what belonged to a previous
// machine and frees nothing (that heap went with the old boot). Every Boot
// of the machine runs it (see program_load.cpp), so a host never calls it
// itself.
void ResetProgramData();
