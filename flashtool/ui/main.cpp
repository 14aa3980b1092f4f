/*
 * Starts the program with the firmware writer as its engine.
 */
#include "flashtool/core/firm_writer_engine.h"
#include "flashtool/ui/romburn_app.h"

int main(int argc, char** argv)
{
    return qv::RunRomburn(argc, argv, [](qv::MainState& state) { return qv::MakeFirmWriterBinding(state); });
}
