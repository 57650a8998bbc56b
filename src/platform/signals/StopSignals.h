#pragma once
/// SIGINT and SIGTERM as a polite request to stop. While armed, the first of them that arrives is kept as a request
/// for the armed thread to take; from that moment a second one has its default action and ends the process at once,
/// whatever its threads are doing, of either kind, taken or not (the other kind keeps the engine's catch until the
/// request is taken, which passes a second signal on to its default action). A signal
/// the process ignores when the engine arms stays ignored. Disarming gives back the actions the signals had before,
/// unless a signal came meanwhile: then they keep their default action, so that a shutdown that hangs can still be
/// ended.
///
/// The handler only stores the signal's number in an atomic; the system itself resets its action (SA_RESETHAND).
/// arm, disarm, armed and take belong to one thread (the render thread); the signal may reach any thread.

namespace dornel::platform::signals {

class StopSignals {
public:
    /// Catches SIGINT and SIGTERM from now on, unless armed already or a signal has come since the last disarm.
    static void arm();
    /// Stops catching them and forgets a request not taken.
    static void disarm();
    /// Whether the next SIGINT or SIGTERM becomes a request.
    static bool armed();
    /// The number of the signal that asked to stop (SIGINT or SIGTERM), once; 0 when none waits.
    static int take();
    /// "SIGINT" or "SIGTERM".
    static const char* name(int signal);
};

}  // namespace dornel::platform::signals
