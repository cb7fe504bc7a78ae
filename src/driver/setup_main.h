// The installer's entry point, as the DOS program's main.
#pragma once

// Runs the whole installation; never returns (it ends the process).
void SetupMain();

// Puts every static of the program back to its value at load, as a fresh
// start of the program would find it; SetupMain begins with it, and hosts
// that run the program's code more than once in one process call it between
// runs.
void ResetProgramData();

// Start-up steps that tools running one dialog share with SetupMain:
// SourcePath := the drive and directory of the program's own path (empty
// when DOS gives none or it does not fit), and making it the current drive
// and directory (SourcePath ends in a backslash afterwards).
void TakeStartDirectory();
void EnterStartDirectory();
