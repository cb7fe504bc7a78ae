// The key-script language of headless runs: key names, quoted text to type,
// and host events, parsed into a list of items.
//
//   keys     ENTER ESC TAB BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN
//            INS DEL F1 ... F10 CTRL+A ... CTRL+Z
//   text     "typed text" with \" and \\ inside (any other \ stays itself)
//   events   insert L: N    eject L:    open L:    close L:    dump FILE
//            ahead KEY...
//   comment  # to the end of the line
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace key_script {

enum class ItemKind { kKey, kInsert, kEject, kOpenDoor, kCloseDoor, kDump, kAhead };

struct Item {
    ItemKind kind = ItemKind::kKey;
    int line = 0;                // where it was written, from 1
    uint16_t key = 0;            // kKey
    char drive = 0;              // kInsert, kEject, kOpenDoor, kCloseDoor: 'A' to 'Z'
    int disk = 0;                // kInsert: from 1
    std::string file;            // kDump
    std::vector<uint16_t> keys;  // kAhead
};

// The DOS key code of a key name (any letter case), or -1.
int KeyCodeForName(const std::string& name);

// False with a one-line message ("key script line 3: ...") on an error.
bool ParseKeyScript(const std::string& text, std::vector<Item>* items, std::string* error);

}  // namespace key_script
