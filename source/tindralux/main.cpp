// The editor's executable: everything it does at start and exit is runApplication's.

#include "applicationstartup.h"

int main(int argc, char** argv)
{
    return runApplication(argc, argv);
}
