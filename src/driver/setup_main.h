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

// Start-up steps that tools running one dialog share with SetupMain:
// SourcePath := the drive and directory of the program's own path (empty
// when DOS gives none or it does not fit), and making it the current drive
// and directory (SourcePath ends in a backslash afterwards).
void TakeStartDirectory();
void EnterStartDirectory();
