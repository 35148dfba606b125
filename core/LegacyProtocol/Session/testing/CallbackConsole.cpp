#include "core/LegacyProtocol/Session/testing/CallbackConsole.h"

#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"

#include <sstream>
#include <stdexcept>

namespace SenderSimulator {

namespace {

Receiver::IReceiverIntfPrx lastReceiver(const SenderMain& main)
{
    const auto registrations = main.registrations();
    if (registrations.empty() || !registrations.back().back) {
        throw std::runtime_error("no receiver has registered");
    }
    return registrations.back().back;
}

} // namespace

CallbackConsole::CallbackConsole(SenderMain& main, std::function<void(const std::string&)> print,
                                 std::function<void(const std::string&)> handOver)
    : m_main(main), m_print(std::move(print)), m_handOver(std::move(handOver))
{
}

bool CallbackConsole::command(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name != "disconnect" && name != "reconnect" && name != "floor" && name != "version" && name != "hostname") {
        return false;
    }
    try {
        const Receiver::IReceiverIntfPrx receiver = lastReceiver(m_main);
        if (name == "disconnect") {
            receiver->disconnect();
            m_print("asked disconnect");
        } else if (name == "reconnect") {
            std::string cookie;
            if (!(words >> cookie)) {
                throw std::invalid_argument("reconnect takes a cookie");
            }
            if (m_handOver) {
                m_handOver(cookie);
            }
            receiver->reconnect(cookie);
            m_print("asked reconnect");
        } else if (name == "floor") {
            std::string owner;
            if (!(words >> owner) || (owner != "0" && owner != "1")) {
                throw std::invalid_argument("floor takes 0 or 1");
            }
            receiver->setFloorOwner(owner == "1");
            m_print("floor-set " + owner);
        } else if (name == "version") {
            m_print("receiver-version " + receiver->getVordaReceiverVersion());
        } else {
            std::string host;
            receiver->getHostName(host);
            m_print("receiver-hostname " + host);
        }
    } catch (const std::exception& ex) {
        m_print("error " + name + ": " + ex.what());
    }
    return true;
}

} // namespace SenderSimulator
