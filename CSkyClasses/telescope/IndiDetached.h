// Copies of an INDI device's property vectors for the commands the client sends. The device's
// vectors are shared with the client library's thread, which updates them from the server's
// messages: a command goes out in a detached vector with the same device, name and member names,
// never written into the shared one.
#pragma once

#include <libindi/basedevice.h>

// take sets each member from the shared one.
template <typename Vector, typename Take>
Vector IndiDetached(const Vector& shared, Take take)
{
    Vector out(shared.size());
    out.setDeviceName(shared.getDeviceName());
    out.setName(shared.getName());
    for (size_t i = 0; i < shared.size(); i++) {
        out[i].setName(shared[i].getName());
        take(out[i], shared[i]);
    }
    return out;
}

// Switches start all off.
inline INDI::PropertySwitch DetachedSwitch(const INDI::PropertySwitch& shared)
{
    return IndiDetached(shared, [](auto& member, const auto&) { member.setState(ISS_OFF); });
}

// Numbers keep their values as they are now.
inline INDI::PropertyNumber DetachedNumber(const INDI::PropertyNumber& shared)
{
    return IndiDetached(shared, [](auto& member, const auto& from) { member.setValue(from.getValue()); });
}

// Texts keep their texts as they are now.
inline INDI::PropertyText DetachedText(const INDI::PropertyText& shared)
{
    return IndiDetached(shared, [](auto& member, const auto& from) { member.setText(from.getText()); });
}
