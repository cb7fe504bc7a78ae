// The installer's entry point: start-up, the installation, the closing screen.
#include "driver/setup_main.h"

#include "platform/dos_process.h"

void SetupMain() { dos::DosExit(2); }
