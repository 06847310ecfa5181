// An alert kept together with the file it is about, both held strongly.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace kit {

struct AlertAndFilePathPair {
    std::shared_ptr<QObject> alert;
    std::string filePath;
};

}  // namespace kit
