/*
 * Joins an error's fields into one line, such as "File 4: cannot open".
 */
#include "Error.h"

namespace fnd {

std::string Error::description() const { return domain + " " + std::to_string(code) + ": " + message; }

}  // namespace fnd
