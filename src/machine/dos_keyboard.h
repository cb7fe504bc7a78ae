// DOS console input: INT 21h functions 07h, 08h and 0Bh.
#pragma once

#include <cstdint>

namespace dos {

// 07h: waits for a character without echo and without break checking.
// A key without a character comes as 0 first and its scan code next.
uint8_t DosReadCharRaw();
// 08h: the same, with break checking (Ctrl+C is still delivered as 3 while
// the break signal is ignored).
uint8_t DosReadChar();
// 0Bh: true when a character is waiting.
bool DosInputReady();

}  // namespace dos
