// The telescopes the phone dock is sold with: a table read from the bundle's
// "CradloScopeModels.tsv" (one row a model: name, the phone camera's field through the dock,
// aperture, focal length, and focal length and apparent field of each of its two eyepieces, a
// reserved number; millimetres and degrees), the model in use, and the field-of-view indicators of
// a model on the telescope.
#pragma once

#include <functional>
#include <optional>
#include <string>

class CTelescope;

namespace fnd {
class UserDefaults;
}

namespace app {

struct CradloScopeModelRow {
    std::string name;
    float cameraField = 0;  // degrees across the larger side of the camera's frame; 0: unknown
    float aperture = 0;  // mm
    float focalLength = 0;  // mm
    float eyepiece1FocalLength = 0;  // mm
    float eyepiece1Field = 0;  // apparent field, degrees
    float eyepiece2FocalLength = 0;
    float eyepiece2Field = 0;
    float reserved2 = 0;
};

// Reads the table (replacing the one read before); false, with an empty table, when the file
// cannot be read. Rows whose numbers do not read are skipped. Main thread, at start.
bool LoadCradloScopeModels(const std::string& path);
// The bundle's table, read on first use when LoadCradloScopeModels has not been called.
int CradloScopeModelCount();
// Copies row index; false for an index outside the table or no row.
bool CradloScopeModelAtIndex(int index, CradloScopeModelRow* row);
// The row whose name equals the text exactly; false when none.
bool FindCradloScopeModel(const std::string& name, CradloScopeModelRow* row);
// Sets the telescope's first three field-of-view indicators from the model (the true fields of
// its two eyepieces labelled "%03.1f°", and a 5° circle) and clears the other seven; 1 when the
// model was found and a telescope given, else 0 (nothing changed).
int ApplyCradloScopeFovIndicators(const std::string& name, CTelescope* telescope);

// The selected telescope preset's name when it is a phone-dock preset with a name (the telescope
// screens install the provider), else the store's "CradloScopeModel", else none.
void SetCradloPresetModelProvider(std::function<std::optional<std::string>()> provider);
std::optional<std::string> CradloScopeModelName(const fnd::UserDefaults& defaults);

}  // namespace app
