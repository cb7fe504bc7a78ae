// The character classes of the script language, in one place for the reader,
// the dispatcher, the fatal messages, the screen parser and the text output.
#pragma once

// A letter, a digit or '_': the characters of names (sections, variables,
// symbols, %NAME in messages and screen text).
constexpr bool IsNameChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The blank class of the token readers: TAB, LF, VT, FF, CR and space.
constexpr bool IsBlank(int c) {
    return (c >= 9 && c <= 13) || c == 32;
}

// The blanks InfSkipBlanks passes over: IsBlank without VT (11). Deliberate:
// there a VT is no blank, so it ends the run of blanks.
constexpr bool IsSkippedBlank(int c) {
    return IsBlank(c) && c != 11;
}

constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
