// The parser of [menu NAME] sections: the body into a Menu record (ui/menu.h)
// with its item texts, values and default position. Called by the section
// dispatcher with the reader just after the section name; reads up to, not
// including, the '[' of the next header (or to the end of the file). Every
// fault ends the program through the fatal routines.
#pragma once

struct Menu;

// A new Menu from a [menu NAME] body.
Menu* ParseMenuSection();
