// Sizes and types several subsystems of the program share, in one place.
#pragma once

// A DOS path buffer (SourcePath, DestPath, every joined or found path):
// 143 characters and the terminator. A longer path is refused, never cut.
constexpr int kPathBufferSize = 144;
