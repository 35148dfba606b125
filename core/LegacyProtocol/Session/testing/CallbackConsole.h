#pragma once

#include <functional>
#include <string>

// What a sender asks a receiver over the receiver's callback object, driven through lines of
// text, for a test that runs the simulator as a process of its own. Each command goes, twoway,
// to the receiver that registered last, so a receiver that cannot take it is heard:
//   disconnect          the sender ends the session; answers "asked disconnect";
//   reconnect <cookie>  the sender hands over to a new instance of itself (handOver runs first: the
//                       process's security service answers another id from then on and admits
//                       only this cookie) and asks for a reconnect with the cookie; answers
//                       "asked reconnect";
//   floor <0|1>         the receiver now holds the floor (1) or not (0); answers "floor-set <0|1>";
//   version             answers "receiver-version <text>" with the receiver's version text;
//   hostname            answers "receiver-hostname <name>" with the receiver's host name.
// A command that cannot be done, the receiver's refusal among them, answers
// "error <command>: <reason>". Runs on the thread that reads the commands.
namespace SenderSimulator {

class SenderMain;

class CallbackConsole {
public:
    // handOver(cookie) makes the sender a new instance that admits the cookie (may be empty: the
    // reconnect is then asked of the same instance).
    CallbackConsole(SenderMain& main, std::function<void(const std::string&)> print,
                    std::function<void(const std::string&)> handOver = {});

    // False when the line is no command of this console (it is then left alone).
    bool command(const std::string& line);

private:
    SenderMain& m_main;
    const std::function<void(const std::string&)> m_print;
    const std::function<void(const std::string&)> m_handOver;
};

} // namespace SenderSimulator
