// The reading of an Alpaca server's reply body: the JSON value, nested no deeper than outside JSON
// may be, and the device's error number and text. Pure, for the driver and the fuzz target.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The reply's value, or null when the body is not JSON (then the error number is ScopeBadReply
// and the text says why). errorNumber is the reply's "ErrorNumber" (0: none); one no int holds,
// or not a whole number, is ScopeBadReply.
nlohmann::json AlpacaReadReply(const std::string& body, int* errorNumber, std::string* errorMessage);
