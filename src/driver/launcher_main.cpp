// cvsetup: builds a virtual DOS machine from the command line and runs the
// installer in it.
#include "driver/setup_main.h"
#include "driver/setup_outcome.h"
#include "platform/launcher.h"

int main(int argc, char** argv) {
    return launcher::RunLauncher(argc, argv, SetupMain, SetupOutcomeText);
}
