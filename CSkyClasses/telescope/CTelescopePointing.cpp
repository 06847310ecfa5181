// The telescope's side of the counts-to-sky pointing model: an adapter that lends the sync
// procedure the telescope's mount type, time, conversions, ticks, raw readings, model,
// references and log, and the helpers the push-to drivers share.
#include <cstring>

#include "Calendars.h"
#include "CTelescope.h"

namespace {

class TelescopePointingAdapter final : public PointingTelescope {
public:
    explicit TelescopePointingAdapter(CTelescope& t) : t_(t) {}

    int mountType() const override { return t_.mountType; }
    void setMountType(int type) override { t_.mountType = static_cast<uint16_t>(type); }
    double julianDateNow() const override { return CurrentJulianDate(); }
    void setJulianDate(double jd) override { t_.setJulianDate(jd); }
    void j2000ToMountAxes(double ra, double dec, double& axis2, double& axis1) override
    {
        t_.j2000ToMountAxes(ra, dec, &axis2, &axis1);
    }
    int raEncoderTicksPerRev() const override { return t_.raEncoderTicksPerRev(); }
    int decEncoderTicksPerRev() const override { return t_.decEncoderTicksPerRev(); }
    double currentRawAxis2() const override { return t_.rawAxis2Reading; }
    double currentRawAxis1() const override { return t_.rawAxis1Reading; }
    PointingModel& pointingModel() override { return t_.pointingModel; }
    AlignmentReferences& alignmentReferences() override { return t_.alignmentReferences; }
    void logLine(const std::string& text, int flags) override
    {
        t_.logData(static_cast<uint32_t>(flags), text.c_str(), static_cast<long>(text.size()), 0);
    }
    void setAligned(bool aligned) override { t_.aligned = aligned; }
    void setTracking(bool tracking) override { t_.tracking = tracking; }

private:
    CTelescope& t_;
};

}  // namespace

int CTelescope::addAlignmentReference(PointingSyncDriver driver, double ra, double dec)
{
    TelescopePointingAdapter adapter(*this);
    const int result = PointingAddAlignmentReference(adapter, driver, ra, dec);
    // The telescope's own count follows the references, whatever the sync's outcome.
    alignmentCount = alignmentReferences.alignmentCount;
    return result;
}

void CTelescope::initPointingModelFromTicks()
{
    if (alignmentReferences.alignmentCount != 0) return;
    PointingModelFit(raEncoderTicksPerRev(), decEncoderTicksPerRev(), nullptr, pointingModel, 0, nullptr, nullptr,
                     nullptr, nullptr);
}

void CTelescope::rawReadingsToJ2000(double* ra, double* dec) const
{
    double axis1 = 0, axis2 = 0;
    PointingModelAxesToSky(pointingModel, axis1, axis2, rawAxis2Reading, rawAxis1Reading);
    mountAxesToJ2000(axis2, axis1, ra, dec);
}
