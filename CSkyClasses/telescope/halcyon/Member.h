// One member of a smart-telescope message record: its value and whether the message carried it
// with the expected JSON type. A member that was absent, or of another type, keeps its value.
#pragma once

namespace Halcyon {

template <typename T>
struct Member {
    T value{};
    bool present = false;
};

}  // namespace Halcyon
