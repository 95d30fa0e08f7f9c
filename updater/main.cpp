// znupdate: installs an update archive the editor downloaded into its
// program folder (see updater/updaterprogram.h).

#include "updater/ui/updaterapp.h"

int main(int argc, char **argv)
{
    return runUpdaterMain(argc, argv);
}
