/*
 * Program entry point; the exit code is whatever RunKalvane returns.
 */
#include "fiscal/ui/kalvane_program.h"

int main(int argc, char** argv)
{
    return kv::RunKalvane(argc, argv, kv::EmbeddedRomburn());
}
