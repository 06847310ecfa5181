// The simulated mount of protocol 100: answers reads, slews to a target at 8 degrees per second,
// moves with the direction buttons at the chosen rate and, on an alt-az push-to mount, drifts
// with the sky.
#pragma once

class CTelescope;

int DemoOpen(CTelescope& t);
int DemoClose(CTelescope& t);
int DemoGetRaDec(CTelescope& t, double* ra, double* dec);
int DemoGotoRaDec(CTelescope& t, double ra, double dec);
int DemoSyncRaDec(CTelescope& t, double ra, double dec);
