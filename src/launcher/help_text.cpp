// What cvsetup --help prints.
#include "launcher/help_text.h"

namespace launcher {

// One text as it is printed, so it is as long as the options it lists.
std::string HelpText(const char* program) {
    // A null program falls back to "cvsetup", since a std::string must not be built from a null
    // pointer. The name goes into the usage line only; the text below says cvsetup whatever the
    // program was called as.
    std::string p = program ? program : "cvsetup";
    // In this raw string backslashes, quotes, blanks and line breaks print exactly as they stand,
    // so C:\DOS is written with one backslash and new lines must keep the column layout by hand.
    // The literal ends at the first closing bracket directly followed by a double quote; a text
    // that needs that pair calls for a delimiter of its own. Some statements repeat what other
    // code does and must change with it: PATH, COMSPEC and the /tmp default come from PrepareDemo,
    // and the rules for "--" and for joined values from command_line::Parse.
    return "usage: " + p + R"( [options]

Builds a virtual DOS machine and runs the installer in it.

Options:
  --drive L:=DIR[,DIR...][,removable|fixed|remote][,free=BYTES][,readonly]
          [,empty][,insert=N]
        map drive L to host directories. Several DIRs make a removable
        drive's disks, numbered from 1; insert=N puts disk N in at the start
        (default 1), empty none. A DIR that is a regular file is a FAT12 or
        FAT16 disk image (a floppy image, or a hard disk's first partition),
        locked while mapped; directories and images may be mixed. A: and B:
        are removable and other letters fixed unless a kind is given. free=
        sets and enforces the free space (not for images); readonly
        write-protects the drive. Repeat for each drive.
  --floppies 1|2
        one floppy device answering for A: and B:, or two (default 1)
  --start PATH
        the program's own DOS path (default A:\SETUP.EXE); --start "" for a
        DOS that gives none
  --cwd PATH
        the current drive and directory at the start (default: the root of
        C: when C: is mapped, else the start directory)
  --env NAME=VALUE
        a DOS environment variable (PATH, COMSPEC, ...); repeat for each
  --adapter vga|mono|cga|ega|mcga|hercules|hercules-plus|hercules-incolor|none
        the display adapter the machine has (default vga)
  --memory BYTES
        the memory budget of the near and far heaps together (default 262144)
  --keys FILE
        a headless run driven by the key script FILE (- for standard input)
  --screen FILE
        write the screen at the end: 25 lines of text (UTF-8, trailing
        blanks removed)
  --screen-attr FILE
        write the screen's attributes at the end: 25 lines of 80 hex values
  --last-screen FILE
        write the screen as it stood the last time the program waited for a
        key, in the --screen form (after a normal end --screen is blank: the
        installer clears the screen as it exits); the screen at the end
        when it never waited
  --quiet
        no outcome line on standard error after a headless run
  --record FILE
        a terminal run: write every key the program reads and every disk or
        door change to FILE as a key script, so that --keys FILE with the
        same drives plays the session again
  --journal FILE
        write what the run changed on the host to FILE, one line each, in
        order (files created, written with their sizes, cut, deleted,
        renamed, attributes and dates set, directories made and removed,
        disks formatted), the DOS path first and the host path last:
          written C:\A.INI: 8 bytes (host DIR/A.INI)
          renamed C:\A.TMP -> C:\A.INI (host DIR/A.TMP -> DIR/A.INI)
  --rollback[=always|never]
        when the installer ends with any code but 1 (or a signal stops it),
        put every host file and directory the run changed back as it was;
        =always also after 1, =never (the default) leaves what the run did.
        The outcome line ends with (rolled back) and the journal lists what
        was undone. A path changed since by someone else is left and named.
  --rollback-dir DIR
        keep the rollback's copies and record below DIR (default
        $XDG_STATE_HOME/cvsetup/rollback or ~/.local/state/cvsetup/rollback);
        it must lie outside every drive
  --recover DIR
        undo the changes of a run that was killed, from the rollback
        directory DIR it left, and run nothing; runs on the drives such a
        directory names are refused (66) until then; a run still going is
        not recovered (66)
  --stop-after-change N
        for tests of --recover: end the process as SIGKILL would right after
        the machine's Nth change to the host
  --fault KIND:L:N[+][=CODE]
        for testing an installation: fail the Nth call (from 1) of KIND on
        drive L once, or with "+" that call and every later one; =CODE sets
        the DOS error it fails with (default: the usual one for the kind).
        KIND: open, create, read, write, seek, size (a change of size),
        close (of a file written to), delete, rename, mkdir, date (set a
        file's date). Repeat for more faults, up to 32. A fault no call
        reached is said on standard error at the end and changes no exit
        code ("cvsetup: fault read:A:40 was never reached"):
          --fault write:C:3=39 --fault read:A:7+
  --demo [--keep] [--images]
        lay the demo's distribution disks and a demo Lumen installation out in
        a fresh sandbox directory, run the whole installation there (A: the
        three disks, disk 1 in; C: Lumen, DOS and FORMAT; PATH=C:\DOS;C:\LUMEN,
        COMSPEC=C:\COMMAND.COM) and print what the run changed, then where the
        sandbox is (under TMPDIR, /tmp when unset), the exit code and how the
        run ended. The sandbox is removed at the end unless --keep is given;
        then the last line names it. --images puts the disks in A: as floppy
        images (DISK1.IMG ...) instead of directories. Other options may be
        added (--keys runs it headless); CVSETUP_EXAMPLES names another
        examples folder.
  --help
        this text
  --version
        the version of cvsetup

An option's value follows it (--cwd C:\CV) or is joined to it with "="
(--cwd=C:\CV); a value that begins with "--" must be joined. "--" ends the
options. cvsetup takes no other arguments.

Key scripts (--keys): tokens separated by blanks and line ends; # starts a
comment that runs to the end of the line.
  keys    ENTER ESC TAB BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS
          DEL  F1 ... F10  CTRL+A ... CTRL+Z
  text    "C:\CV"  typed character by character; \" and \\ inside
  events  insert L: N   disk N into drive L
          eject L:      no disk in drive L
          open L:       open the door of drive L (not ready; the disk stays)
          close L:      close it again
          dump FILE     the screen at that moment, in the --screen form
          ahead KEY...  the keys up to the end of the line go into the
                        type-ahead buffer as soon as the key before them has
                        been read
  Each scripted key is handed over only when the program waits for a key
  with nothing typed ahead; events are carried out when the program next
  waits for a key.

In the terminal: F11 puts the next disk into the first removable drive, F12
opens or closes its door; Shift+F11 and Shift+F12 do the same for a second
removable drive. The status line under the screen shows what each holds and,
while the program writes a file, its DOS name and the bytes written so far.
--record writes a key read with nothing typed ahead as a plain key, a key the
program found waiting on an "ahead" line, and F11/F12 changes as insert,
eject, open and close events before the key that followed them.

A headless run ends with one line on standard error naming the outcome
("cvsetup: exit 8: Information file is not in current directory.") unless
--quiet; a key script larger than 1 MiB is refused.

Exit codes: the installer's own (1 the installation goes on inside Lumen,
2 it ended early; 0, 3, 8, 10, 20, 30, 40 and 255 a fatal error), whatever
it ends with. The launcher's own failures use codes the installer never
ends with, each with a one-line message on standard error:
  64  a usage error: an unknown option, a bad value, a key script that
      cannot be read or parsed, more than 32 faults
  66  a machine that cannot be built from the options: a missing directory,
      an unusable or already mapped disk image,
      two removable mappings for one device, a start path without a drive
      letter, a --screen, --journal or --record file that cannot be written,
      a rollback that cannot be recorded, drives an unfinished rollback
      names, a --recover that cannot be completed
  69  no usable terminal for a terminal run
  99  a headless run stopped because the program waited for a key after the
      script had ended (the screen as it stood is written to --screen)
)";
}

}  // namespace launcher
