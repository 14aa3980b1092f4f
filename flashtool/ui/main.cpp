#include "romburn_app.h"

int main(int argc, char** argv)
{
    // The write run joins here once the engine is part of the program.
    return qv::RunRomburn(argc, argv, qv::RunStep());
}
