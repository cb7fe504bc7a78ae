// cvsetup: builds a virtual DOS machine from the command line and runs the
// installer in it.
#include "driver/setup_main.h"
#include "app/setup_outcome.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
    return launcher::RunLauncher(argc, argv, SetupMain, SetupOutcomeText);
}
