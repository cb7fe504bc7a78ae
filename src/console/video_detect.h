// Video adapter detection: the fixed sequence of adapter probes, giving a
// VideoClass code, and DetectVideo, which reduces it to MonoDisplay.
#pragma once

#include <cstdint>

// The adapter the probes recognised; the first probe that answers decides.
using VideoClass = int16_t;
constexpr VideoClass kVideoNone = -1;  // no probe recognised the hardware
constexpr VideoClass kVideoMonoText = 0;
constexpr VideoClass kVideoCga = 1;
constexpr VideoClass kVideoEga = 2;
constexpr VideoClass kVideoVga = 3;
// An 8514/A runs beside a VGA-class display, so it gets a colour code of its
// own that none of the other probes yields.
constexpr VideoClass kVideo8514 = 7;
constexpr VideoClass kVideoMcga = 8;
constexpr VideoClass kVideoInt10Function30 = 9;
constexpr VideoClass kVideoRomSignatureOL = 10;
constexpr VideoClass kVideoRomSignatureWYSE = 11;
constexpr VideoClass kVideoRomFFF5 = 12;
constexpr VideoClass kVideoInt15Function06 = 13;
constexpr VideoClass kVideoRomSignatureET = 14;
constexpr VideoClass kVideoRomC000 = 15;
constexpr VideoClass kVideoInt10FunctionF0 = 16;
constexpr VideoClass kVideoHercules = 17;
constexpr VideoClass kVideoHerculesPlus = 18;
constexpr VideoClass kVideoHerculesInColor = 19;
constexpr VideoClass kVideoInt15Function41 = 20;
constexpr VideoClass kVideoInt10Function6F = 21;
constexpr VideoClass kVideoRomSignatureT3T2 = 22;
constexpr VideoClass kVideoRomSignatureCOMPAQ = 23;

// Runs the adapter probes in their fixed order.
VideoClass ProbeVideoAdapter();
// Runs the probes and sets MonoDisplay: codes 0, 4, 5, 6, 8 and -1 get the
// monochrome mapping, every other code colour attributes.
void DetectVideo();
