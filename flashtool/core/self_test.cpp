/*
 * Sends the fixed self-test command through a port it opens and closes itself.
 */
#include "flashtool/core/self_test.h"

#include "platform/host.h"
#include "ports/qvccc.h"

namespace qv {

std::string SelfTestCommand()
{
    // The explicit length keeps the zero byte; without it the string would end after five bytes.
    return std::string("\x0A\x1D\x28\x41\x02\x00\x02\x02", 8);
}

void SendSelfTest(TQVCCC& port)
{
    port.SetRWMode(true);
    port.Open();
    if (!port.GetIsOpen())
        port.Open();
    CurrentHost().Sleep(100);
    const std::string command = SelfTestCommand();
    port.Write(command.data(), static_cast<int>(command.size()), nullptr);
    CurrentHost().Sleep(100);
    port.Close();
}

} // namespace qv
