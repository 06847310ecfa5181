/*
 * Keeps a process-wide table of telescope models, parsed from tab-separated text, and answers
 * lookups by index or name from it. One mutex guards the rows, the loaded flag and the preset
 * provider. The first lookup reads the bundle's file unless a load has already filled the table.
 * Callers get copies of rows, so nothing they hold depends on the lock.
 */
#include "CradloScopeModels.h"
#include "SkyConstants.h"

#include "CTelescope.h"
#include "Paths.h"
#include "UserDefaults.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace app {

namespace {

// The mutex guards every other member. The loaded flag is separate from rows because an empty
// table can be the result of a finished read.
struct Table {
    std::mutex mutex;
    bool loaded = false;
    std::vector<CradloScopeModelRow> rows;
    std::function<std::optional<std::string>()> presetModel;
};

Table& TheTable()
{
    static Table table;
    return table;
}

// ok reports only whether the file opened. With a closed stream the first getline fails, so the
// result is empty; a file that opens but holds no usable row gives true and an empty table.
std::vector<CradloScopeModelRow> ReadRows(const std::string& path, bool* ok)
{
    std::vector<CradloScopeModelRow> rows;
    std::ifstream in(path);
    *ok = bool(in);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        CradloScopeModelRow row;
        std::string number;
        if (!std::getline(fields, row.name, '\t') || row.name.empty()) continue;
        // The order here is the column order of the file after the name, so the two must change
        // together.
        float* values[] = {&row.cameraField,          &row.aperture,       &row.focalLength,
                           &row.eyepiece1FocalLength, &row.eyepiece1Field, &row.eyepiece2FocalLength,
                           &row.eyepiece2Field,       &row.reserved2};
        bool complete = true;
        for (float* v : values) {
            if (!std::getline(fields, number, '\t')) {
                complete = false;
                break;
            }
            char* end = nullptr;
            *v = std::strtof(number.c_str(), &end);
            // strtof leaves end at the start when it finds no number, and it accepts "inf" and
            // "nan", hence the finite test. Columns after the eighth number are ignored.
            if (end == number.c_str() || !std::isfinite(*v)) complete = false;
        }
        if (complete) rows.push_back(std::move(row));
    }
    return rows;
}

// The table, read from the bundle on first use.
const std::vector<CradloScopeModelRow>& Rows(Table& t)
{
    // The caller must hold t.mutex, also while it uses the returned reference. The flag is set
    // even when the read fails, so a missing file is not tried again on each lookup.
    if (!t.loaded) {
        bool ok = false;
        t.rows = ReadRows(fnd::Paths::bundleFilePath("CradloScopeModels.tsv"), &ok);
        t.loaded = true;
    }
    return t.rows;
}

void SetField(TelescopeField& field, double degrees)
{
    field = TelescopeField{};
    field.width = float(degrees * kDegToRadFull);
    std::snprintf(field.label, sizeof field.label, "%03.1f°", degrees);
}

}  // namespace

bool LoadCradloScopeModels(const std::string& path)
{
    Table& t = TheTable();
    bool ok = false;
    // The file is read before the lock is taken, so lookups on other threads do not wait for the
    // disk.
    std::vector<CradloScopeModelRow> rows = ReadRows(path, &ok);
    std::lock_guard<std::mutex> lock(t.mutex);
    t.rows = std::move(rows);
    t.loaded = true;
    return ok;
}

int CradloScopeModelCount()
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return int(Rows(t).size());
}

bool CradloScopeModelAtIndex(int index, CradloScopeModelRow* row)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto& rows = Rows(t);
    if (!row || index < 0 || size_t(index) >= rows.size()) return false;
    *row = rows[size_t(index)];
    return true;
}

bool FindCradloScopeModel(const std::string& name, CradloScopeModelRow* row)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // With duplicate names the first row wins. A null row turns the call into a test of existence.
    for (const CradloScopeModelRow& r : Rows(t))
        if (r.name == name) {
            if (row) *row = r;
            return true;
        }
    return false;
}

int ApplyCradloScopeFovIndicators(const std::string& name, CTelescope* telescope)
{
    CradloScopeModelRow row;
    // A focal length of zero or less also returns 0, before the division and before any indicator
    // is cleared.
    if (!FindCradloScopeModel(name, &row) || !telescope || !(row.focalLength > 0)) return 0;
    for (TelescopeField& field : telescope->telescopeFields) field = TelescopeField{};
    // True field is the apparent field divided by the magnification, which is telescope over
    // eyepiece focal length. A 20 mm eyepiece of 50° on a 1000 mm telescope gives 20 * 50 / 1000 =
    // 1.0°.
    SetField(telescope->telescopeFields[0], row.eyepiece1FocalLength * row.eyepiece1Field / row.focalLength);
    SetField(telescope->telescopeFields[1], row.eyepiece2FocalLength * row.eyepiece2Field / row.focalLength);
    SetField(telescope->telescopeFields[2], 5.0);
    return 1;
}

void SetCradloPresetModelProvider(std::function<std::optional<std::string>()> provider)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.presetModel = std::move(provider);
}

std::optional<std::string> CradloScopeModelName(const fnd::UserDefaults& defaults)
{
    std::function<std::optional<std::string>()> preset;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        // The provider is copied under the lock and called after its release, so it may itself
        // call functions here that take this non-recursive mutex.
        preset = t.presetModel;
    }
    if (preset)
        if (std::optional<std::string> name = preset(); name && !name->empty()) return name;
    std::optional<std::string> stored = defaults.stringForKey("CradloScopeModel");
    if (stored && !stored->empty()) return stored;
    return std::nullopt;
}

}  // namespace app
