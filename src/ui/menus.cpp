// Running menus through the list box: a screen's attached menu, and any
// array of texts in a screen's input box.
#include "ui/menus.h"

#include "inf/fatal.h"
#include "machine/dos_memory.h"
#include "ui/list_box.h"
#include "ui/menu.h"
#include "ui/screen.h"

const char** MenuItemTexts(const Menu* menu, int16_t* defaultIndex) {
    const int16_t count = menu->itemCount;
    const char** texts = static_cast<const char**>(
        dos::NearAlloc(sizeof(const char*) * static_cast<size_t>(count + 1)));
    if (texts == nullptr) {
        FatalError(kMsgNoMemory, kExitNoMemoryForArray);
    }
    for (int16_t i = 0; i < count; ++i) texts[i] = menu->menuItems[i].text;
    texts[count] = nullptr;
    if (defaultIndex != nullptr)
        *defaultIndex = menu->defaultIndex;
    return texts;
}

int16_t MenuIndexOfValue(const Menu* menu, int16_t value) {
    for (int16_t i = 0; i < menu->itemCount; ++i) {
        if (menu->menuItems[i].value == value)
            return i;
    }
    return 0;
}

int16_t RunScreenMenu(const Screen* screen, int16_t presetValue) {
    const Menu* menu = screen->menu;
    // A screen without a menu is a script that lacks the menu include: the
    // same unknown error as a menu on a screen without an input box.
    if (menu == nullptr) {
        FatalError(kMsgUnknownError, kExitBoxWithoutWidth);
    }
    int16_t index = 0;
    const char** texts = MenuItemTexts(menu, &index);
    if (texts == nullptr)
        return -1;
    if (presetValue != -1)
        index = MenuIndexOfValue(menu, presetValue);
    const int16_t chosen = RunListBox(texts, index, screen->inputColumn, screen->inputRow,
                                      screen->inputWidth, screen->inputHeight);
    dos::NearFree(texts);
    return menu->menuItems[chosen].value;
}

int16_t RunChoiceList(const char* const* texts, int16_t initialIndex, int16_t column, int16_t row,
                      int16_t width, int16_t height) {
    return RunListBox(texts, initialIndex, column, row, width, height);
}
