/*
 * Runs the reset, then exits with its result code.
 */
#include "CtesknorApp.h"

int main(int argc, char *argv[])
{
    CtesknorApp app(argc, argv);
    return app.InitInstance() ? app.exec() : app.resetExitCode();
}
