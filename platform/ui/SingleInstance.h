// One running instance per user and documents folder: a second start hands its command line to
// the running program over a local socket and ends. The first start listens on the socket and
// hands each command line it receives to onArguments, on the main thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace ui {

class SingleInstance : public QObject {
public:
    // The socket's name for a key (a folder): the same key gives the same name.
    static std::string socketName(const std::string& key);
    // Sends the arguments to a running instance; true when one took them.
    static bool handOff(const std::string& name, const std::vector<std::string>& arguments);

    // Listens under the name (replacing a socket its dead owner left); null when it cannot.
    static std::unique_ptr<SingleInstance> listen(const std::string& name);
    ~SingleInstance() override;

    std::function<void(const std::vector<std::string>& arguments)> onArguments;

private:
    SingleInstance() = default;
    QLocalServer* server_ = nullptr;
};

}  // namespace ui
