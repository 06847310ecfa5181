// Writes the network mounts' seeds of the mount-replies fuzz target into a folder: an Alpaca
// server's replies (a position member, a device error), AUX bus packets of a motor's position
// reply and the camera's star-block reply, made by the driver's own packet writer, and an HTTP
// mount's status, each behind the byte that picks the serial protocol.
// Usage: mount-seeds <folder>.
#include "AuxSend.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

bool Write(const std::string& folder, const std::string& name, const std::string& bytes)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fputc(0, f) != EOF && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string Wire(const AuxSend& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.wire()), packet.wireLength());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const nlohmann::json position = {{"ClientTransactionID", 7},
                                     {"ServerTransactionID", 12},
                                     {"ErrorNumber", 0},
                                     {"ErrorMessage", ""},
                                     {"Value", 5.5881}};
    const nlohmann::json refused = {{"ClientTransactionID", 8},
                                    {"ServerTransactionID", 13},
                                    {"ErrorNumber", 0x400},
                                    {"ErrorMessage", "slewtocoordinatesasync is not implemented"}};
    const uint8_t place[3] = {0x40, 0x12, 0x9A};
    const uint8_t ok[1] = {0};
    const std::string starBlock = std::string("<") + std::string("\x00\x00\x00\x02", 4) + "\x10\x20" + "\xCE";
    bool written =
        Write(folder, "alpaca-position.json", position.dump()) && Write(folder, "alpaca-error.json", refused.dump()) &&
        Write(folder, "aux-position.bin", Wire(AuxSend(1, 3, place, 16, AuxDeviceApplication))) &&
        Write(folder, "aux-camera.bin", Wire(AuxSend(146, 1, ok, AuxDeviceCamera, AuxDeviceApplication)) + starBlock) &&
        Write(folder, "http-status.txt",
              "mount.is_connected=true\nmount.ra_j2000_hours=12.5\nmount.dec_j2000_degs=-10.25\n");
    return written ? 0 : 1;
}
