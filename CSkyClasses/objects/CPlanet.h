// A body of the solar system (types 30 to 34): the Sun and planets, moons, spacecraft, asteroids
// and comets. It carries the body's identity (number, name, designation, primary), osculating
// elements with their validity, photometric and physical parameters, the heliocentric state and
// orientation the sky mechanics compute, an optional table of trajectory points and the
// attachments other parts of the engine hang on it.
// Failure: +infinity (an element or value not known), -1 (out of memory); see README.md.
#pragma once

#include "CSkyObjectWithName.h"
#include "SkyMath.h"

struct Matrix3;

// One segment of a spacecraft's trajectory data, chained; the segments and their payloads are
// allocated with malloc and released by CPlanet::deleteTrajectoryData.
struct TrajectorySegment {
    TrajectorySegment* next;
    void* payload;
};

class CPlanet : public CSkyObjectWithName {
public:
    static constexpr int16_t kUnknownField = 0x7FFF;

    explicit CPlanet(int type);
    ~CPlanet() override;

    size_t readRecord(const uint8_t* bytes, size_t length, bool swap) override;
    size_t writeRecord(uint8_t* bytes, size_t length, bool swap) override;
    // After the base keys: "Number" (required), "Desig", "Primary", validity, elements,
    // photometric and physical keys.
    bool readFromCSettings(const CSettings* list) override;
    bool writeToCSettings(CSettings* list) override;
    // Asteroids "(433) Eros"; periodic comets "1P/Halley", others "C/1995 O1 (Hale-Bopp)"; other
    // bodies their name. Without a buffer, getNameText.
    const char* getName(char* buffer, size_t size) override;
    const char* getNameText() override;

    virtual void setDesignation(const char* text);
    virtual void setCommonName(const char* text);
    // Planets and moons take the body-table name (translated when language is not 0); other
    // bodies their stored name.
    virtual const char* getNameInLanguage(int language);
    virtual const char* getDesignation();
    virtual int32_t getNumber();
    virtual int32_t getPrimary();
    virtual void setPrimary(int32_t number);
    virtual void getValidity(double* from, double* to);
    virtual void setValidity(double from, double to);
    virtual double getEpoch();
    virtual double getMeanAnomalyAtEpoch();
    virtual double getMeanAnomaly(double jd);
    virtual double getMeanMotion();
    virtual double getPerihelionDistance();
    virtual double getAphelionDistance();
    virtual double getSemiMajorAxis();
    virtual double getEccentricity();
    virtual double getInclination();
    virtual double getPerihelionArgument();
    virtual double getAscendingNode();
    virtual float getAbsoluteMagnitudeH();
    virtual float getSlopeG();
    virtual float getColor();
    virtual void setColor(float value);
    virtual float getDiameter();
    virtual void setDiameter(float kilometres);
    // {0, equatorial flattening, polar flattening} of the bodies whose shape is known, else zeros.
    virtual void getShape(double* out);
    virtual float getMass();
    // Days; +inf for e >= 1, 0 without a mean motion.
    virtual double getOrbitalPeriod();
    virtual double getPerihelionTime();
    virtual double getNearestPerihelionTime(double jd);
    // With a null out the body's own vector.
    virtual double* getHeliocentricPosition(double* out);
    virtual void setHeliocentricPosition(const double* position);
    virtual double* getHeliocentricVelocity(double* out);
    virtual void setHeliocentricVelocity(const double* velocity);
    // The identity when the body was never oriented.
    virtual void getOrientation(Matrix3* out);
    // The stored matrix, or null (keeping none) when memory runs out.
    virtual Matrix3* setOrientation(const Matrix3* m);
    virtual int getTrajectoryCount();
    virtual double getTrajectoryStart();
    virtual double getTrajectoryStep();
    // Releases the points, then makes count zeroed ones; the count, 0 for none, -1 when memory runs out.
    virtual int allocateTrajectory(int count, double start, double step);
    virtual bool getTrajectoryPoint(int index, double* position, double* velocity);
    virtual bool setTrajectoryPoint(int index, const double* position, const double* velocity);
    virtual TrajectorySegment* getTrajectoryData();
    virtual void setTrajectoryData(TrajectorySegment* data);
    virtual void deleteTrajectoryData(TrajectorySegment* data);
    // The spacecraft description record (allocated with malloc).
    virtual void* getModel();
    virtual void setModel(void* model);
    virtual void deleteModel(void* model);
    // Distances (AU) between heliocentric positions.
    virtual double distanceToVector(const double* position);
    virtual double distanceToBody(CPlanet* other);
    virtual double getSunDistance();
    // Radians, from the diameter and the computed distance; 0 without a finite diameter.
    virtual double getAngularRadius();
    virtual double getAngularDiameter();
    virtual double getPhaseAngle();
    virtual double getIlluminatedFraction();
    virtual bool isMajorBody();
    virtual bool hasAtmosphere();
    virtual double getAtmosphereHeight(double scale);

    void setNumber(int32_t number) { number_ = number; }
    void setTextureName(const char* text);
    const char* getTextureName() const { return textureName_ ? textureName_ : ""; }

protected:
    // The planet part of a record; returns the position after it.
    size_t readPlanetPart(const uint8_t* bytes, size_t length, bool swap);
    size_t writePlanetPart(uint8_t* bytes, size_t length, bool swap);
    bool readPlanetSettings(const CSettings* list);
    bool writePlanetSettings(CSettings* list);

    int32_t number_ = 0;
    char* designation_ = nullptr;
    int32_t primary_ = 0;
    double validFrom_;
    double validTo_;
    // T, q, e, i, omega, Omega, M: +inf until known; n (radians per day) 0.
    enum { kT, kQ, kE, kI, kW, kNode, kM, kElementCount };
    double elements_[kElementCount];
    double meanMotion_ = 0;
    float diameter_ = 0;
    int16_t absoluteMagnitude_ = kUnknownField;
    int16_t slope_ = kUnknownField;
    int16_t color_ = kUnknownField;
    float mass_ = 0;
    double heliocentricPosition_[3];
    double heliocentricVelocity_[3];
    Matrix3* orientation_ = nullptr;
    int32_t trajectoryCount_ = 0;
    double trajectoryStart_ = 0;
    double trajectoryStep_ = 0;
    double* trajectoryPositions_ = nullptr;
    double* trajectoryVelocities_ = nullptr;
    TrajectorySegment* trajectoryData_ = nullptr;
    void* model_ = nullptr;
    char* textureName_ = nullptr;
};
