// Showing screens: the current dialog, its history, and the wait for Enter.
#pragma once

struct Screen;

// Shows the screen as the current dialog (pushed on ScreenHistory unless
// help is up) and draws it.
void ShowScreen(Screen* screen);
// Returns when Enter is pressed; F1 opens help, Ctrl+X leaves setup.
void WaitForEnter();
