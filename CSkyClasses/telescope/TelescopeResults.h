// Result codes of every telescope operation: 0 success, negative failure. Any other negative
// value is a device's own error number (its text is in CDeviceConnection::lastErrorMessage).
#pragma once

enum TelescopeResult : int {
    ScopeSuccess = 0,
    ScopeLinkNotConfigured = -1,
    ScopeLogCannotOpen = -3,
    ScopeFileCannotWrite = -5,
    ScopeMissingAddress = -6,
    ScopeNoHandshake = -8,
    ScopeModuleWriteFailed = -9,
    ScopeNoConnection = -10,
    ScopeReadFailed = -11,
    ScopeShortSend = -12,
    ScopeTimedOut = -13,
    ScopeBadReply = -14,
    ScopeBusyImaging = -17,
    ScopeCommandNotSupported = -101,
    ScopeBelowHorizon = -201,
    ScopeOutOfReach = -202,
    ScopeInvalidRa = -203,
    ScopeInvalidDec = -204,
    ScopeHandControlRefused = -205,
    ScopeReferencesTooClose = -206,
    ScopeAlignmentTooFar = -207,
    ScopeResidualTooLarge = -208,
    ScopeUnknownMountModel = -209,
    ScopeSettingsNotSent = -210,  // mount options or hand-control settings
    ScopeNotJson = -214,  // a smart-telescope message that is not JSON
    ScopeOutsideSlewLimits = -215,
    ScopeSmartTelescopeRefused = -216,  // initialising already, or the read-only switch
    ScopeTrackingRefused = -217,
    ScopeNoSite = -218,  // smart-telescope initialisation without a site
    ScopeWebSocketError = -401,
    ScopeFocuserRefused = -401,  // a focus motor that did not accept a command
};
