// The fixed part of the script cvinf new writes (see script_template.h).
// Written for 80 by 25: every line that holds the product name leaves room
// for kProductNameMax characters of it, so that no text passes its box.
#include "script_template.h"

#include <cstring>
#include <utility>

namespace cvinf {
namespace {

// @NAME@ is the product name, @DEST@ DEFAULTDEST, @LISTS@ the lists;
// @DIALOG@ is the shadow and frame every dialog draws, ending with the
// cursor on the frame's top row for the title.
const char kDialogFrame[] =
    "{at 11 6}{box 60 15 2 black, black}\n"
    "{center on}{at 0 5}{box 60 15 4}\n"
    "{at 0 5}";

// BuildScript fills the markers in this text. It is a raw string, so quotes and backslashes, as in
// C:\PRODUCT, stand just as the script gets them. Menus and screens must keep their order, because
// cvinf check pairs names with table positions: timestampm is menu 0, retry menu 2, directory
// screen 30. The page counts are plain text: helppath1 can say "Page 2 of 3" only because every
// page that links to it is a first page and helppath2 ends the chain. Whoever changes a help link
// has to correct these lines on all the chains that share the page.
const char kTemplate[] = R"inf([macro]
DEFAULTDEST  = "@DEST@"
LISTMORE     = " more below "
EXITANDHELP  = "F1=Help   Ctrl+X=Exit Setup"
MissingFile  = ""
LUMVER_EXE   = "LUMVER.EXE"
LUM_COM      = "LUM.COM"
LUM_INI      = "LUM.INI"
DESKMGR_INI  = "DESKMGR.INI"
CORESYS_INI  = "CORESYS.INI"
CORESYS      = "CORESYS"
LUMHELP_EXE  = "LUMHELP.EXE"
LUMHELP_HLP  = "LUMHELP.HLP"
DESKMGR_HLP  = "DESKMGR.HLP"
JOTPAD_EXE   = "JOTPAD.EXE"
LUMFILE_EXE  = "LUMFILE.EXE"
SETPANEL_EXE = "SETPANEL.EXE"
RUNEDIT_EXE  = "RUNEDIT.EXE"
LLUMHELP_EXE = "LLUMHELP.EXE"

; Colour pairs for the ^1 to ^9 codes of the texts below: ^1 titles, ^2 names
; and paths, ^3 the title band and key lines, ^4 warnings, ^5 help titles.
[color]
1 = high white
2 = high yellow
3 = black, cyan
4 = red
5 = blue

@LISTS@
; ---------------------------------------------------------------- menus
; The copy error dialogs and disk prompts act on the place of the choice
; (the first, the second ...); "*" marks the one the list box opens on.
[menu timestampm]
"Keep the newer file" *
"Replace it with the Setup copy"
"Exit Setup"

[menu contorexit]
"Continue" *
"Exit Setup"

[menu retry]
"Retry" *
"Exit Setup"

; On badddisk the value 0 formats the destination disk, any other tries again.
[menu formatorretry]
"Try the drive again" 1 *
"Format the disk in the drive" 0

[menu retryorignore]
"Retry" *
"Ignore this file"
"Exit Setup"

[menu readonlyerrm]
"Replace the read-only file" *
"Keep it and skip this file"
"Exit Setup"

; -------------------------------------------------------------- screens
; In the installer's order. A page includes header (the title band on row 0,
; the frame from row 2 to 22) and a key line on row 24; its text starts in
; column 8. A dialog is a 60 by 15 box (columns 10 to 69, rows 5 to 19) with
; a shadow; footer1 gives it a list box, footer2 a path field. Help pages
; are drawn inside helpframe: their rows and columns count from its top
; left corner.
[screen header]
{at 0 0}{line 80 32 black, cyan}
{center on}{at 0 0}
^3@NAME@ Setup
{at 0 2}{box 72 21 1}
;
; The key line of the pages that wait for Enter.
[screen footer]
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Enter=Continue   %EXITANDHELP
;
; The key line and the list box of the dialogs that offer choices.
[screen footer1]
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Up/Down=Select   Enter=Choose   %EXITANDHELP
{at 22 14}{input 22 36 5}
;
; The key line and the path field of the screens that ask for a path.
[screen footer2]
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Type a path   Enter=Accept   %EXITANDHELP
{center off}{at 13 14}{box 54 3 3 white, blue}
{at 16 15}{input 16 48 1}
;
; Help for the closing screen lumen.
[screen installing]
{help quitquery}
{center on}{at 0 2}
^5Finishing the Installation^0
{center off}{at 5 4}
Setup has copied the files and written the files that
Lumen needs to finish the installation.

When you press Enter, Setup empties the LOAD= and RUN=
lines of Lumen's settings file %LUM_INI and returns to
DOS. The old settings are kept in LUM.BAK and DESKMGR.BAK.
{at 61 17}Page 1 of 2
;
[screen timestamperr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 A Newer File Exists ^0
{at 0 7}
This file is newer than the copy Setup brings along:
^2%DPATH%DFILE^0
{include menu timestampm}
{include screen footer1}
;
; Shown over an error dialog when the file is optional.
[screen nonvital]
{clear 11 12 68 12}{color white, red}
{center on}{at 0 12}
This file is optional: you may also ignore it.
;
; Help for the path questions of a disk.
[screen pathtoolong]
{help helppath1}
{center on}{at 0 2}
^5Where Are the Setup Files?^0
{center off}{at 5 4}
Setup could not find the file it needs next in the
directory it is installing from.

Type the directory that holds the files of the disk
named in the message and press Enter.

Setup refuses a path that is too long for it. Copy the
files to a directory with a shorter path in that case.
{at 61 17}Page 1 of 3
;
; The frame of every help page.
[screen helpframe]
{clear 3 2 76 22}{color black, white}{help helponhelp1}
{center on}{at 0 2}{box 74 21 4}
{at 0 2}
^5 Setup Help ^0
{center off}{at 3 20}{line 1 199}
{at 4 20}{line 72}
{at 76 20}{line 1 182}
{center on}{at 0 21}
PgDn=Next   PgUp=Back   F1=Using Help   Esc=Close   Ctrl+X=Exit Setup
;
; The page under every file copied, and under the disk prompts and the copy
; error dialogs: the text stays inside the dialogs' box.
[screen mcopying]
{include screen header}
{center on}{at 0 2}
^1 Copying Files ^0
{center off}{at 12 6}
Setup is copying the files to your computer. Files
stored compressed are expanded as they are copied.
{at 14 10}
Disk:         ^2%DISKNAME^0
Copying:      ^2%SPATH%SFILE^0
To:           ^2%DPATH%DFILE^0

Files to go:  ^2%NUM^0
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Please wait while the files are copied   Ctrl+X=Exit Setup
;
; The message of a fatal script error: only its first line is shown.
[screen badmacro]
Setup cannot continue: SETUP.INF has no entry named %SECTION.
;
[screen insnewdisk]
{clear 10 5 69 19}{color black, cyan}{help nohelp}
@DIALOG@
^1 Insert a Disk ^0
{at 0 9}
Please insert ^1%DISKNAME^0
into drive ^1%DRIVE^0 and press Enter.
{include screen footer}
;
[screen insdiskpath]
{clear 10 5 69 19}{color black, cyan}{help pathtoolong}
@DIALOG@
^1 Where Are the Files? ^0
{at 0 7}
Setup needs ^1%SFILE^0 from
^1%DISKNAME^0.

Type the directory that holds the files of that disk,
then press Enter.
{include screen footer2}
;
; Help for the messages that need no more explanation.
[screen nohelp]
{help quitquery}
{center on}{at 0 2}
^5About This Message^0
{center off}{at 5 4}
This message tells you all there is to know about this
step of Setup. Read it, then press the key named on the
bottom line of the screen.
{at 61 17}Page 1 of 2
;
[screen insdiskpath2]
{clear 10 5 69 19}{color black, cyan}{help pathtoolong}
@DIALOG@
^1 Files Not Found ^0
{at 0 7}
^1%SFILE^0 is not in ^1%SPATH^0.

Type the directory that holds the files of
^1%DISKNAME^0, then press Enter.
{include screen footer2}
;
[screen insdisknopath]
{clear 10 5 69 19}{color black, cyan}{help opt1}
@DIALOG@
^1 Insert a Disk ^0
{at 0 8}
Please insert ^1%DISKNAME^0
into drive ^1%DRIVE^0.
{include menu contorexit}
{include screen footer1}
;
[screen badsdisk]
{clear 10 5 69 19}{color black, cyan}{help opt1}
@DIALOG@
^1 Drive Not Ready ^0
{at 0 7}
Drive ^1%DRIVE^0 is not ready.

Make sure that ^1%DISKNAME^0
is in the drive and its door is closed.
{include menu retry}
{include screen footer1}
;
[screen wrongdisk]
{clear 10 5 69 19}{color black, cyan}{help opt1}
@DIALOG@
^1 Wrong Disk ^0
{at 0 7}
The disk in drive ^1%DRIVE^0 does not hold ^1%SFILE^0.

Please insert ^1%DISKNAME^0.
{include menu retry}
{include screen footer1}
;
[screen badddisk]
{clear 10 5 69 19}{color black, cyan}{help opt1}
@DIALOG@
^1 Disk Not Ready ^0
{at 0 7}
The disk in drive ^1%DRIVE^0 cannot be used: the drive
is empty, its door is open or the disk is not formatted.

Insert ^1%DISKNAME^0,
or let Setup format the disk in the drive.
^4Formatting erases everything on the disk.^0
{include menu formatorretry}
{include screen footer1}
;
; The copy error dialogs, each with the menu offered for a needed file; for
; an optional file Setup offers retryorignore.
[screen readerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Cannot Read a File ^0
{at 0 7}
Setup could not read the file
^2%SPATH%SFILE^0

Check the disk in drive ^2%DRIVE^0, then choose Retry.
{include menu retry}
{include screen footer1}
;
[screen writeerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Cannot Write a File ^0
{at 0 7}
Setup could not write the file
^2%DPATH%DFILE^0

The disk in drive ^2%DRIVE^0 may be full or damaged.
{include menu retry}
{include screen footer1}
;
[screen createerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Cannot Create a File ^0
{at 0 7}
Setup could not create the file
^2%DPATH%DFILE^0

The disk in drive ^2%DRIVE^0 may be full or write-protected.
{include menu retry}
{include screen footer1}
;
[screen renameerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Cannot Rename a File ^0
{at 0 7}
Setup could not give its final name to the file
^2%DPATH%DFILE^0

Another file may have that name already.
{include menu retry}
{include screen footer1}
;
[screen createdirerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Cannot Create a Directory ^0
{at 0 7}
Setup could not create the directory
^2%DPATH^0

A file of that name may exist already, or the disk
in drive ^2%DRIVE^0 may be full or write-protected.
{include menu retry}
{include screen footer1}
;
[screen readonlyerr]
{clear 10 5 69 19}{color white, red}{help opt1}
@DIALOG@
^1 Read-Only File ^0
{at 0 7}
This file is read-only:
^2%DPATH%DFILE^0
{include menu readonlyerrm}
{include screen footer1}
;
; Help on typing a path.
[screen helppath1]
{help helppath2}
{center on}{at 0 2}
^5Typing a Path^0
{center off}{at 5 4}
The box shows a suggestion: press Enter to accept it.

To type another path, just start typing: the first key
replaces the suggestion. To edit the suggestion instead,
move the cursor first with Left, Right, Home or End.
Backspace and Del erase a character.
{at 61 17}Page 2 of 3
;
; Help on the help pages themselves.
[screen helponhelp1]
{center on}{at 0 2}
^5Using Help^0
{center off}{at 5 4}
Help explains the screen you were looking at when you
pressed F1.

    PgDn, Down, Right    next page
    PgUp, Up, Left       previous page
    Home, End            first or last page
    Esc                  close help
    Ctrl+X               leave Setup
{at 61 17}Page 1 of 1
;
[screen virus]
{include screen header}{help nohelp}
{center on}{at 0 2}
^1 Warning: Setup Has Been Changed ^0
{center off}{at 8 5}
Setup checks its own program file every time it starts.
This time the check failed: the program you started is
not the one that came on the disks. A computer virus is
a common cause.

Press Ctrl+X to leave Setup, or Enter only if you are sure
that you want to go on.
{include screen footer}
;
[screen welcome]
{include screen header}{help welcome1}
{center on}{at 0 2}
^1 Welcome ^0
{at 0 5}
^2@NAME@^0
{center off}{at 8 7}
Setup copies this product to your hard disk and prepares
it to run inside Lumen. You need:

    - Lumen version 3, installed on your hard disk
    - 3,145,728 bytes of free space on the destination drive

At every step F1 shows help and Ctrl+X leaves Setup.
{include screen footer}
;
; Help for welcome.
[screen welcome1]
{help quitquery}
{center on}{at 0 2}
^5About Setup^0
{center off}{at 5 4}
Setup takes you through these steps:

    1. It looks for Lumen on your hard disks.
    2. It checks that the Lumen files it needs are there.
    3. It asks for the destination directory.
    4. It copies the files from the disks.
    5. It hands over to Lumen, where the installation ends.
{at 61 17}Page 1 of 2
;
[screen directory]
{include screen header}{help proddirhlp}
{center on}{at 0 2}
^1 Choose a Directory ^0
{at 0 5}
^2@NAME@^0
{center off}{at 8 7}
Setup installs the product in the directory below. Press
Enter to accept it, or type another drive and directory
and press Enter. Setup creates the directory if it does
not exist yet.

The drive needs 3,145,728 bytes of free space.
{include screen footer2}
;
; Help for directory.
[screen proddirhlp]
{help helppath1}
{center on}{at 0 2}
^5Choosing a Directory^0
{center off}{at 5 4}
The suggestion is %DEFAULTDEST.

If the directory does not exist, Setup creates it and the
directories above it that are missing. Files of the same
names in it are replaced.

Setup accepts a path of up to 47 characters here.
{at 61 17}Page 1 of 3
;
; Help on leaving Setup, the last page of several chains.
[screen quitquery]
{center on}{at 0 2}
^5Leaving Setup^0
{center off}{at 5 4}
You can leave Setup at any time by pressing Ctrl+X. Setup
then tells you that the installation was not completed
and returns to DOS when you press Enter.

Files that were copied already stay where they are.
{at 61 17}Page 2 of 2
;
; Shown while Setup searches the hard disks (no key is read).
[screen findlum]
{include screen header}
{center on}{at 0 2}
^1 Looking for Lumen ^0
{at 0 10}
Setup is searching your hard disks for Lumen version 3.
{at 0 24}{line 80 32 black, cyan}
{at 0 24}
^3Please wait while Setup searches your hard disks
;
; Help for the dialogs that offer choices.
[screen opt1]
{help quitquery}
{center on}{at 0 2}
^5Choosing What to Do^0
{center off}{at 5 4}
The box in the message lists what Setup can do next; the
highlighted choice is the one Setup suggests.

    Up, Down       move the highlight
    Home, End      first or last choice
    a letter       next choice that starts with it
    Enter          carry out the highlighted choice
{at 61 17}Page 1 of 2
;
; The closing screen after Ctrl+X or a step that failed.
[screen incsetup]
{include screen header}{help nohelp}
{center on}{at 0 2}
^1 Setup Not Completed ^0
{at 0 5}
^2@NAME@^0
{center off}{at 8 7}
The product has not been installed completely. Files that
Setup copied before it stopped stay where they are.

To install the product, run Setup again.
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Enter=Return to DOS   F1=Help
;
[screen lumhell]
{include screen header}{help lumpathhlp}
{center on}{at 0 2}
^1 Where Is Lumen? ^0
{center off}{at 8 5}
Setup could not find Lumen version 3 on your hard disks.

If Lumen is installed, type the directory that holds it
and press Enter. Otherwise press Ctrl+X, install Lumen and
run this Setup again.
{include screen footer2}
;
; Help on the rules for paths, the last page of the path questions.
[screen helppath2]
{center on}{at 0 2}
^5Rules for Paths^0
{center off}{at 5 4}
A path names a drive and a directory, such as C:\PRODUCT:

  - It begins with a drive letter, a colon and a backslash.
  - Directory names are separated by backslashes.
  - A name has up to 8 characters, and may go on with a
    period and up to 3 more.
  - Spaces and the characters * ? " + , ; < = > [ ] | are
    not allowed.
{at 61 17}Page 3 of 3
;
[screen lumbogus]
{include screen header}{help lumpathhlp}
{center on}{at 0 2}
^1 Lumen Is Incomplete ^0
{center off}{at 8 5}
The directory you chose does not hold a complete Lumen
installation: the file ^2%MissingFile^0 is missing.

Type the directory where Lumen version 3 is installed and
press Enter.
{include screen footer2}
;
[screen lumconfirm]
{include screen header}{help lumpathhlp}
{center on}{at 0 2}
^1 Lumen Found ^0
{center off}{at 8 5}
Setup found Lumen version 3 in the directory below. Press
Enter to use it, or type the directory of another copy.
{include screen footer2}
;
; Help for the questions for Lumen's directory.
[screen lumpathhlp]
{help helppath1}
{center on}{at 0 2}
^5Lumen's Directory^0
{center off}{at 5 4}
Setup needs the directory that holds %LUM_COM.

It checks that the directory holds these files:
    %LUM_COM   %LUM_INI   %DESKMGR_INI   %CORESYS_INI
{at 61 17}Page 1 of 3
;
; The closing screen when the destination drive has too little free space;
; Setup has made the destination directory by then.
[screen outtaspace]
{include screen header}{help nohelp}
{center on}{at 0 2}
^1 Not Enough Disk Space ^0
{at 0 5}
^2@NAME@^0
{center off}{at 8 7}
Setup needs 3,145,728 bytes of free space on the drive of
^2%DPATH^0.

No files have been copied. Make room on the drive, or
choose another drive, then run Setup again.
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Enter=Return to DOS   F1=Help
;
; The closing screen after the files have been copied.
[screen lumen]
{include screen header}{help installing}
{center on}{at 0 2}
^1 Ready to Continue in Lumen ^0
{at 0 5}
^2@NAME@^0
{center off}{at 8 7}
The files have been copied to ^2%DPATH^0.

When you press Enter, Setup prepares Lumen's settings file
%LUM_INI (the old one is kept as LUM.BAK) and returns to
DOS; the installation then finishes inside Lumen.

Press Ctrl+X to stop here instead.
{at 0 24}{line 80 32 black, cyan}
{center on}{at 0 24}
^3Enter=Continue in Lumen   F1=Help   Ctrl+X=Cancel
;
[screen inlumen]
{include screen header}{help DOSshell}
{center on}{at 0 2}
^1 Before You Begin ^0
{center off}{at 8 5}
Start Setup from the DOS prompt, not from a DOS window
inside Lumen: Setup changes Lumen's settings, which it
cannot do while Lumen is running.

Press Enter to look for Lumen.
{include screen footer}
;
; Help for inlumen.
[screen DOSshell]
{help quitquery}
{center on}{at 0 2}
^5Starting Setup from DOS^0
{center off}{at 5 4}
Lumen can run DOS programs in a window of its own. Setup
must not be started that way, because it changes files
that Lumen keeps open while it runs. Leave Lumen first.
{at 61 17}Page 1 of 2
;
[screen netwhere]
{include screen header}{help netpath1}
{center on}{at 0 2}
^1 Lumen's Shared Files ^0
{center off}{at 8 5}
The Lumen directory you chose has no %CORESYS directory.
This is normal when Lumen runs from a network.

Type the directory that holds Lumen's shared program files
and press Enter.
{include screen footer2}
;
; Help for the questions for Lumen's shared files.
[screen netpath1]
{help helppath1}
{center on}{at 0 2}
^5Lumen's Shared Files^0
{center off}{at 5 4}
On a network, every user has a Lumen directory of their
own for the settings files, while the program files lie
in one shared directory on the server.
{at 61 17}Page 1 of 3
;
[screen netless]
{include screen header}{help netpath1}
{center on}{at 0 2}
^1 Lumen's Shared Files Are Incomplete ^0
{center off}{at 8 5}
The directory you typed does not hold all of Lumen's
shared program files: ^2%MissingFile^0 is missing.

Type the directory that holds them and press Enter.
{include screen footer2}
)inf";

}  // namespace

// Turns text meant to be seen as it is into text for a screen of the script, where % begins a
// variable and ^ a colour code. Both characters are doubled to stand for themselves: "100% ^Fun"
// becomes "100%% ^^Fun". Apply it exactly once, since a second pass would double the signs again
// and turn "%%" into "%%%%". An empty text stays empty.
std::string ScriptText(const std::string& shown) {
    std::string text;
    // The result can be up to twice as long as the text that went in, so a limit on the width a
    // name takes on the screen has to be measured on the plain name and not on what comes out
    // here.
    for (char c : shown) {
        text += c;
        // Just these two characters are treated. Quotes, semicolons, braces and brackets go
        // through unchanged, so this is an escape for % and ^ in running text and not a general
        // one for every place in a script.
        if (c == '%' || c == '^')
            text += c;
    }
    return text;
}

// Walks through the template once from front to back, copying ordinary characters and putting a
// value wherever a marker begins. Only the name goes through ScriptText, because it lands in
// screen texts. The destination goes between the quotes of DEFAULTDEST and the lists take a place
// of their own between sections, both byte for byte, so the caller must supply them in the form
// the script needs there. Nothing is checked here and no failure is reported; an empty value
// simply leaves its place empty.
std::string BuildScript(const TemplateValues& values) {
    // One pass over the template, so that a value is never read as a marker.
    const std::pair<const char*, std::string> markers[] = {
        {"@NAME@", ScriptText(values.name)},
        {"@DEST@", values.destination},
        {"@LISTS@", values.lists},
        {"@DIALOG@", kDialogFrame},
    };
    // Only grows at its end and is never searched, which is what keeps inserted values apart from
    // the template's own text. Searching and replacing inside one string would find markers in the
    // values as well.
    std::string script;
    // A std::string copy, because the loop needs a length and a compare at an offset. It stays
    // unchanged during the pass, so at always counts positions in the template and not in the
    // script, which drift apart after the first marker.
    const std::string text = kTemplate;
    size_t at = 0;
    // Every turn moves at forward, by a whole marker or by one character, so the loop ends
    // whatever the values hold. The condition also covers both uses of at below, since compare
    // throws for a position beyond the end and the plain copy reads the character at that
    // position.
    while (at < text.size()) {
        // Set anew for each position: it tells the code after the inner loop whether a marker was
        // consumed there, which the inner loop cannot pass on by itself when it breaks.
        bool replaced = false;
        // No marker is the beginning of another, so at most one can match at a position and their
        // order in the array does not matter. A new marker needs an entry in the array and has to
        // keep to this rule; otherwise the longer of two must come first. A marker in the template
        // without an entry would reach the script as plain text.
        for (const auto& [marker, value] : markers) {
            // Compares as many characters as the marker has, starting at the current position.
            // Close to the end of the template compare takes just the characters that are left, so
            // a marker that does not fit is unequal and nothing is read past the end. The match is
            // exact, in letter case and in both @ signs.
            if (text.compare(at, std::strlen(marker), marker) == 0) {
                // The value is not looked at again: a product named "@DEST@" appears as "@DEST@"
                // and is not replaced by the destination. The marker's line break stays in the
                // template, which is why kDialogFrame ends without one: the title on the next line
                // of the template follows its last {at 0 5} after a single line break.
                script += value;
                // Steps over the marker by its own length and not by that of the value. For
                // "@NAME@" at moves on by 6, however long the product name is, and the next turn
                // starts at the character after the closing @.
                at += std::strlen(marker);
                replaced = true;
                // Leaves the inner loop at once, because at now points behind the marker. Going on
                // with the remaining entries would test them at the new position while this turn
                // still counts as done.
                break;
            }
        }
        // Takes exactly one character, so a marker that begins at the very next position is still
        // found. In "^2@NAME@^0" the characters ^ and 2 are copied in two turns, the third puts in
        // the name, and ^0 follows in two more. An @ that begins no marker is copied like any
        // other character.
        if (!replaced)
            script += text[at++];
    }
    // The result holds the template's own line ends, single line feeds, along with whatever line
    // ends the values brought with them; nothing is converted on the way.
    return script;
}

}  // namespace cvinf
