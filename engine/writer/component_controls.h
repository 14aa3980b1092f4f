#pragma once
// The engine's settings calls on the parallel, USB and network components.
#include <cstdint>
#include <string>

#include "engine/writer/port_controls.h"
#include "ports/qvnet.h"

namespace qv {

// Device number of a component with a `Port` field.
template <class Component>
class PortNumberControl : public NumberedControl {
public:
    explicit PortNumberControl(Component& component) : component_(component) {}
    void SetPort(int zeroBased) override { component_.Port = zeroBased; }

private:
    Component& component_;
};

class QVNETControl : public NetControl {
public:
    explicit QVNETControl(TQVNET& net) : net_(net) {}
    void SetAddress(const std::string& dotted) override { net_.IPAddress = dotted; }
    bool ZelpIsVix() override { return net_.ZelpIsVix(); }
    bool GetIFInfo(std::uint32_t& flag1) override
    {
        TNetInfo info;
        const int r = net_.GetIFInfo(&info);
        flag1 = info.Flag1;
        return r == 1;
    }

private:
    TQVNET& net_;
};

} // namespace qv
