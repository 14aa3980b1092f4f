#pragma once
// One printer action at a time: an action is entered through the gate, and a
// handler run by a pump meanwhile finds it closed.
#include <functional>

namespace kv {

class ActionGate {
public:
    bool Busy() const { return busy_; }
    // Told when the gate closes (true) and opens again (false): the windows
    // disable their action buttons meanwhile.
    std::function<void(bool busy)> OnChange;

    class Scope {
    public:
        explicit Scope(ActionGate& gate) : gate_(gate), entered_(!gate.busy_)
        {
            if (entered_)
                gate_.Set(true);
        }
        ~Scope()
        {
            if (entered_)
                gate_.Set(false);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Entered() const { return entered_; }

    private:
        ActionGate& gate_;
        bool entered_;
    };

private:
    void Set(bool busy)
    {
        busy_ = busy;
        if (OnChange)
            OnChange(busy);
    }
    bool busy_ = false;
};

} // namespace kv
