// The section dispatcher: reads the headers of SETUP.INF, hands each body to
// its parser, enforces the order of the fixed name tables, and parses the
// [macro] section that defines the script's variables.
#pragma once

// Reads the whole script from the open reader.
void InfParseSections();
// The body of a [macro] section, from just after the keyword.
void InfParseMacros();
