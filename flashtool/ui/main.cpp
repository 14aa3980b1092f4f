#include "romburn_app.h"

int main(int argc, char** argv)
{
    // The write engine binds here once it is part of the program; until then
    // an unattended start ends as a failure, never as success.
    return qv::RunRomburn(argc, argv, {});
}
