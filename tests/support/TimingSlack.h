#pragma once
// How long past its time-out an exchange may end before a test calls it a hang. A loaded or
// two-core machine can leave a thread unscheduled for a good part of a second, so this bounds
// failure only and is never a speed check; lower bounds ("not before the time-out") stay exact.

constexpr double kSchedulingSlackMs = 3000.0;
