// A star: up to 16 packed catalogue numbers and up to 16 proper names, its catalogue direction
// and motion, V and B magnitudes, distance, radial velocity and spectral type. Deep-sky objects
// and the variable, double and binary star classes share this part.
// Failure: +infinity (a value not known); see README.md.
#pragma once

#include "CGAIAStar.h"

class CStar : public CGAIAStar {
public:
    static constexpr int kMaxEntries = 16;
    // Magnitudes x 100 in signed 16-bit fields; this value marks an unknown one.
    static constexpr int16_t kUnknownMagnitude = 0x7FFF;
    // Length of a compact star record: packed number, J2000 RA and Dec, V x 100.
    static constexpr size_t kCompactRecordLength = 18;
    // Unknown value of float fields.
    static constexpr float kUnknownFloat = __builtin_inff();

    explicit CStar(int type);
    ~CStar() override;

    void setName(const char* text) override;
    // A full star record (type code first) bounded by length, whatever that length is: a region of
    // variable-length records may well end with 18 bytes. Files whose header declares one fixed
    // record length are read through readFixedLengthRecord.
    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // A record of a file whose records all have one fixed length, as its header declares: the
    // compact form when that length is kCompactRecordLength, the full form otherwise.
    size_t readFixedLengthRecord(const uint8_t* bytes, size_t recordLength, bool swap);
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    // Names, then catalogue numbers (the first in long form); without a buffer an engine-wide one.
    const char* getName(char* buffer, size_t size) override;
    const char* getNameText() override;

    // Absolute visual magnitude from the star's magnitude and distance; +inf when either is unknown.
    virtual float getAbsoluteMagnitude();
    // V when known, else B, else +inf.
    virtual float getStarMagnitude();
    virtual double getStarDistance();
    // The J2000 catalogue direction; a null out fills an engine-wide buffer and returns it.
    virtual double* getCatalogPosition(double* out);
    // Replace the held list by copies of count entries (clamped to 0..16); the held array itself
    // changes nothing.
    virtual void setCatalogNumbers(const int64_t* numbers, int count);
    virtual void setNames(const char* const* texts, int count);
    virtual void setSpectralType(const char* text);
    // The first name that has a translation in the engine language, looked up once; null for none.
    virtual const char* getLocalizedName();
    // The first held number of that catalogue code, or 0.
    virtual int64_t getCatalogNumberIn(int code);
    // Copy min(n, held) entries and return the count held. With one name or none and n >= 1 the
    // first slot receives that name or "".
    virtual int getCatalogNumbers(int64_t* out, int n);
    virtual int getNames(const char** out, int n);
    virtual float getVMagnitude();
    virtual float getBMagnitude();
    // B - V when both are known, else +inf.
    virtual float getColorIndex();
    virtual float getFlux();
    // Change of the catalogue direction per Julian year; a null out fills an engine-wide buffer.
    virtual double* getMotion(double* out);
    virtual double getRadialVelocity();
    virtual const char* getSpectralType();
    // Effective temperature (K) from the spectral type of a star (types 1 to 9); +inf otherwise.
    virtual float getTemperature();
    // Luminosity in solar units from the absolute magnitude; +inf when unknown.
    virtual float getLuminosity();
    // Radius in solar radii from temperature and luminosity; +inf when either is unknown.
    virtual float getRadius();

protected:
    // The star part of a full record; returns the position after it.
    size_t readStarPart(const uint8_t* bytes, size_t length, bool swap);
    size_t writeStarPart(uint8_t* bytes, size_t length, bool swap);
    // The star keys of a settings list (the base keys are written first); reading fails without
    // "RA" and "Dec".
    bool readStarSettings(const CSettings* list);
    bool writeStarSettings(CSettings* list);
    // The star part's fields after its catalogue numbers and names, in record order, for reading
    // and writing alike.
    template <typename Io>
    void starFields(Io& io);

    uint8_t catalogNumberCount_ = 0;
    uint8_t nameCount_ = 0;
    int64_t* catalogNumbers_ = nullptr;
    char** names_ = nullptr;
    float catalogPosition_[3];
    float motion_[3];
    int16_t vMagnitude_ = kUnknownMagnitude;
    int16_t bMagnitude_ = kUnknownMagnitude;
    float flux_;
    float starDistance_;
    float radialVelocity_;
    char* spectralType_ = nullptr;
    char* localizedName_ = nullptr;
    bool localizedNameLookedUp_ = false;

private:
    void updateFlux();
};

// +inf for an unknown magnitude field, else the field / 100.
float MagnitudeFromField(int16_t field);
