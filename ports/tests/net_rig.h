#pragma once
// A simulated network board on a loopback address and a network port aimed
// at it. Start the board after setting any fault that must hold from the first
// connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ports/qvnet.h"
#include "sim/netboard/net_board.h"

namespace qv::testing_support {

struct NetRig {
    explicit NetRig(const std::string& address, sim::BoardFamily family = sim::BoardFamily::Wired)
    {
        sim::NetBoardConfig c;
        c.address = address;
        c.family = family;
        board = std::make_unique<sim::NetBoard>(c);
    }
    explicit NetRig(sim::NetBoardConfig c) : board(std::make_unique<sim::NetBoard>(std::move(c))) {}

    void Start()
    {
        std::string error;
        ASSERT_TRUE(board->Start(&error)) << error;
        net.IPAddress = board->Config().address;
        net.Settings.ZelpPort = board->ZelpPort();
        net.Settings.SnmpPort = board->SnmpPort();
        net.Settings.TcpPort = board->TcpPort();
    }

    std::unique_ptr<sim::NetBoard> board;
    qv::TQVNET net;
};

} // namespace qv::testing_support
