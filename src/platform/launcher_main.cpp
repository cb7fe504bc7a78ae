// cvsetup: builds a virtual DOS machine from the command line and runs the
// installer in it.
int main() { return 2; }
