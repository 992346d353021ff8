// The program's entry: no command line is read.
#include "shell/ui/Program.h"

int main(int argc, char **argv)
{
    return vantrel::runProgram(argc, argv);
}
