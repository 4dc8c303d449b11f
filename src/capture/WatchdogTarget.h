#pragma once

namespace polyglade
{
// What one watchdog round does to the system. Called on the watchdog's own thread.
class WatchdogTarget
{
public:
    virtual ~WatchdogTarget() = default;

    struct Round
    {
        // The foreground process is 64-bit (the program runs under WOW64): the 32-bit hooks
        // do not run there, and the 64-bit helper's answers are checked instead.
        bool foreground64 = false;
        // False when the foreground process could not be looked at: the round checks nothing.
        bool inspected = true;
    };
    virtual Round beginRound() { return {}; }

    // Sends the probe through the hooks and returns once the program has handled it.
    virtual void sendProbe() = 0;
    // Reads and clears whether the probe passed every hook since the last call.
    virtual bool hooksAlive() = 0;
    // With a 64-bit foreground process: reads and clears the helper's answers, closing its
    // window when it stopped answering.
    virtual void checkHelper() {}
    // The hooks are dead: start the program anew and ask this one to quit.
    virtual void restartProgram() = 0;
};
}
