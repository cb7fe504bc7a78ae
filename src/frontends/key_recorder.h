// The session recorder: a frontend that lends another frontend's keys and
// screen to the program and writes the session down as a key script, so
// that a headless run with the same drives plays it again.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "machine/machine.h"

namespace machine {

// Wraps inner (a terminal frontend). Every key the program takes goes to out
// as the key script writes it: a key read with nothing typed ahead as a
// plain key, a key found through the input status on an "ahead" line; disk
// and door changes made with the host keys as insert, eject, open and close
// events in their place before the next key. Written line by line, so an
// interrupted session leaves what it had. The recorder owns out and closes
// it with itself.
std::unique_ptr<Frontend> MakeRecordingFrontend(std::unique_ptr<Frontend> inner, std::FILE* out,
                                                const Config& config);

// The key-script form of one DOS key code: its name ("ENTER", "F3",
// "CTRL+X"), or quoted text for a character ("\"a\"", "\"\\\"\""), or ""
// for a code the key-script language cannot write.
std::string KeyScriptToken(int key);

}  // namespace machine
