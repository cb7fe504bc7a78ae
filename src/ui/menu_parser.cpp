// The [menu NAME] section parser: quoted item texts, each followed on its
// line by an optional value and an optional default mark.
#include "ui/menu_parser.h"

#include <cstring>

#include "inf/fatal.h"
#include "inf/near_strings.h"
#include "inf/reader.h"
#include "inf/script_notes.h"
#include "machine/dos_memory.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

// Reads what follows an item's text up to the end of its line: '*' marks the
// default, a number is the value (the last one wins), anything else is
// ignored.
void ReadItemTail(MenuItem* item, int16_t position, int16_t* defaultIndex) {
    for (;;) {
        const int c = InfGetChar();
        if (c == '\n' || c == '\r' || c == '\0' || c == -1)
            return;
        if (c == '*') {
            *defaultIndex = position;
        } else if (c >= '0' && c <= '9') {
            InfUngetChar();
            item->value = static_cast<int16_t>(InfReadNumber());
        }
    }
}

}  // namespace

Menu* ParseMenuSection() {
    InfSkipBlanks();
    if (!InfMatch(']')) {
        NoteField("']' to end the header");
        InfSyntaxError();
    }
    MenuItem items[kMaxMenuItems + 1];
    int16_t count = 0;
    int16_t defaultIndex = 0;
    for (;;) {
        if (InfSkipBlanks() == -1)
            break;
        const int next = InfGetChar();
        if (next == -1)
            break;
        InfUngetChar();
        if (next == '[')
            break;
        char text[kMenuTextMax + 1];
        const int length = InfReadQuoted(text, kMenuTextMax);
        // The item table is fixed: one item too many is a script error, not
        // an overrun.
        if (length == 0 || count == kMaxMenuItems) {
            NoteField(length == 0 ? "an item: a text in double quotes, then an optional value and *"
                                  : "at most 24 items in a menu");
            InfSyntaxError();
        }
        MenuItem& item = items[count];
        item.value = count;
        ReadItemTail(&item, count, &defaultIndex);
        item.text = NearStringCopy(text, static_cast<size_t>(length));
        if (item.text == nullptr) {
            FatalNoMemory();
        }
        ++count;
    }
    // The end marker shares the one empty line of the screen records.
    items[count].text = SharedEmptyText;
    items[count].value = -1;

    Menu* menu = static_cast<Menu*>(dos::NearAlloc(sizeof(Menu)));
    MenuItem* array =
        static_cast<MenuItem*>(dos::NearAlloc(sizeof(MenuItem) * static_cast<size_t>(count + 1)));
    if (menu == nullptr || array == nullptr) {
        FatalNoMemory();
    }
    std::memcpy(array, items, sizeof(MenuItem) * static_cast<size_t>(count + 1));
    menu->menuItems = array;
    menu->defaultIndex = defaultIndex;
    menu->itemCount = count;
    return menu;
}
