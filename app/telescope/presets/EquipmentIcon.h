// The program's own pictures of the kinds of connection preset, drawn as vectors at any size:
// white strokes with translucent fills on a transparent ground, so that tinting them keeps the
// shading (red on black in night vision). The names are those the screens ask for:
// "ASCOM-icon" (a network device server), "indi_logo_black" (a device bus: a server and its
// devices), "Scope-Connection-Wirlo" (a Wi-Fi serial adapter), "LumisightIcon" (a phone docked on
// a telescope), "CorvantaIcon" (a telescope on a fork mount), "Glimmera" (a camera), and
// "v7-Telescope-duotone" (a telescope on a tripod), which also stands for any other name.
#pragma once

#include <QImage>
#include <QString>

namespace app {

class EquipmentIcon {
public:
    static QImage drawing(const QString& name, int width, int height);
};

}  // namespace app
