// A program header that reaches past the DOS services into the machine's
// host side: the include check must refuse it.
#pragma once

#include "machine/dos_files.h"
#include "machine/host_fs.h"
