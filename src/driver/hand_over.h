// The hand-over to the second stage inside Lumen: SETUP.SUB and the batch
// files LEARN.BAT, SU2.BAT and SU3.BAT written into the destination, and
// the backups of LUM.INI and DESKMGR.INI.
#pragma once

// Writes the four files (text mode, CR LF) into DestPath, then backs up
// LUM.INI and DESKMGR.INI in LumenDir as LUM.BAK and DESKMGR.BAK. 1 when all
// four files were written whole; 0 when one could not be created or written
// (the files before it stay, that one is as it was before, and no backup is
// made). Each file replaces an earlier one only once it is written whole.
// Afterwards LumenDir and LumenCoreDir end in a backslash.
[[nodiscard]] int WriteHandOverFiles();
