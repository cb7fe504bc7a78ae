// The hand-over files. Every line is checked, and so is each file's close,
// and each file is written whole before it takes an earlier one's place, so
// that a full disk never leaves a cut batch file, nor costs an earlier
// installation its own. A '%' in a path written into a batch file is doubled, as
// the command interpreter would otherwise take it for a variable;
// SETUP.SUB, read by the second stage, gets the paths as they are.
#include "driver/hand_over.h"

#include <cstdio>
#include <cstring>

#include "basics/bounded_text.h"
#include "copy/backup.h"
#include "copy/file_replace.h"
#include "copy/path_utils.h"
#include "driver/help_patch.h"
#include "driver/install_flow.h"
#include "driver/setup_paths.h"
#include "machine/dos_stdio.h"

namespace {

constexpr int kLineSize = 2 * 2 * kPathBufferSize + 64;  // two doubled paths and the text
constexpr int16_t kNonVital = 8;

// A path for a batch file: every '%' doubled.
void BatchPath(const char* path, char* out) {
    size_t n = 0;
    for (const char* p = path; *p != '\0' && n + 2 < 2 * kPathBufferSize; p++) {
        out[n++] = *p;
        if (*p == '%')
            out[n++] = '%';
    }
    out[n] = '\0';
}

// Writes the lines (each a complete line with its "\n") as the file
// directory + name: whole under the temporary name first, then put in the
// place of an earlier file (see copy/file_replace.h). Nobody is asked: 1
// when the new file is in place; 0 at the first failure, the earlier file
// left as it was. A file that a create would refuse (read-only, a
// directory) is not replaced.
[[nodiscard]] int WriteTextFile(const char* directory, const char* name, const char* const* lines,
                                int count) {
    char target[kPathBufferSize];
    if (!JoinPathInto(target, directory, name))
        return 0;
    if (BeginReplacement(target, nullptr, nullptr) == 0)
        return 0;
    dos::DosFile* file =
        MayReplace(target) != 0 ? dos::FileOpen(ReplacementPaths().temp, "w") : nullptr;
    bool whole = file != nullptr;
    for (int i = 0; i < count && whole; i++) whole = dos::FilePuts(lines[i], file) == 0;
    if (file != nullptr && dos::FileClose(file) != 0)
        whole = false;
    if (!whole) {
        (void)AbandonReplacement();  // the temporary file deleted; always 1 here
        return 0;
    }
    return FinishReplacement(nullptr, nullptr);
}

}  // namespace

int WriteHandOverFiles() {
    char dest[kPathBufferSize];   // D: DestPath without its trailing backslash
    char lumen[kPathBufferSize];  // L: LumenDir likewise
    char destBatch[2 * kPathBufferSize];
    char lumenBatch[2 * kPathBufferSize];
    std::snprintf(dest, sizeof dest, "%s", DestPath);
    std::snprintf(lumen, sizeof lumen, "%s", LumenDir());
    StripBackslash(dest);
    StripBackslash(lumen);
    BatchPath(dest, destBatch);
    BatchPath(lumen, lumenBatch);

    char sub[6][kPathBufferSize + 2];
    std::snprintf(sub[0], sizeof sub[0], "%s\n", dest);
    std::snprintf(sub[1], sizeof sub[1], "%s\n", lumen);
    std::snprintf(sub[2], sizeof sub[2], "%s\n", SubHelpPath());
    std::snprintf(sub[3], sizeof sub[3], "%s\n", SubHelpName());
    // SubHelpDir, when not empty, is the destination: written as D, like line 1.
    char helpDir[kPathBufferSize];
    std::snprintf(helpDir, sizeof helpDir, "%s", SubHelpDir());
    StripBackslash(helpDir);
    std::snprintf(sub[4], sizeof sub[4], "%s\n", helpDir);
    // Always the fixed text "C:", whatever the drives involved.
    std::snprintf(sub[5], sizeof sub[5], "C:\n");
    const char* const subLines[6] = {sub[0], sub[1], sub[2], sub[3], sub[4], sub[5]};
    if (WriteTextFile(dest, "\\SETUP.SUB", subLines, 6) == 0)
        return 0;

    char learn4[kLineSize];
    std::snprintf(learn4, sizeof learn4, "%s\\LUM.COM %s\\LLUM.EXE /DOSSTART\n", lumenBatch,
                  destBatch);
    const char* const learnLines[4] = {"ECHO OFF\n", "CLS\n", "ECHO Loading Learning Lumen...\n",
                                       learn4};
    if (WriteTextFile(dest, "\\LEARN.BAT", learnLines, 4) == 0)
        return 0;

    char su2[4][kLineSize];
    std::snprintf(su2[0], sizeof su2[0], "%s\\LUM.COM %s\\LSET.EXE SETUP.SUB\n", lumenBatch,
                  destBatch);
    std::snprintf(su2[1], sizeof su2[1], "DEL %s\\LSET.EXE\n", destBatch);
    std::snprintf(su2[2], sizeof su2[2], "%c:\n", dest[0]);
    // The directory without its drive: D from its third character.
    std::snprintf(su2[3], sizeof su2[3], "CHDIR %s\n",
                  std::strlen(destBatch) >= 2 ? destBatch + 2 : "");
    const char* const su2Lines[7] = {"ECHO OFF\n", "CLS\n", su2[0],     su2[1],
                                     su2[2],       su2[3],  "SU3.BAT\n"};
    if (WriteTextFile(dest, "\\SU2.BAT", su2Lines, 7) == 0)
        return 0;

    char su3[kLineSize];
    std::snprintf(su3, sizeof su3, "DEL %s\\SU2.BAT\n", destBatch);
    const char* const su3Lines[1] = {su3};
    if (WriteTextFile(dest, "\\SU3.BAT", su3Lines, 1) == 0)
        return 0;

    char lumenDir[kPathBufferSize];
    char coreDir[kPathBufferSize];
    std::snprintf(lumenDir, sizeof lumenDir, "%s", LumenDir());
    std::snprintf(coreDir, sizeof coreDir, "%s", LumenCoreDir());
    AddBackslash(lumenDir);
    AddBackslash(coreDir);
    SetLumenDir(lumenDir);
    SetLumenCoreDir(coreDir);
    // 0 is a file that does not exist or a backup the user chose to do
    // without; either way the installation goes on to the LUM.INI edit.
    (void)BackupFile(lumenDir, "LUM.INI", kNonVital);
    (void)BackupFile(lumenDir, "DESKMGR.INI", kNonVital);
    return 1;
}
