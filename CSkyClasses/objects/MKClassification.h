// MK spectral types: the numeric spectral and luminosity classes of a text such as "G2V",
// "K0III" or "B8Iab", and standard stellar parameters for them from a built-in calibration
// table, interpolated linearly between spectral subclasses.
// Failure: 0 (no class), false (not in the table, nothing written); see README.md.
#pragma once

// Spectral class code: 10 x the index of the class letter in "WOBAFGKMRNSC" plus the subclass
// digit (G2 = 52, O5 = 15, M0 = 70); 0 for no class.
int ParseSpectralClass(const char* text);

// Luminosity class code: 2 Ia, 3 Iab, 4 Ib, 5 II, 6 III (or a "g" giant prefix), 7 IV,
// 8 V (or a "d" dwarf prefix); 0 for none. The calibration table also holds white dwarfs as 10,
// which no text produces.
int ParseLuminosityClass(const char* text);

// Both codes, always written; true when the text has a class letter and a luminosity class.
bool ParseSpectralType(const char* text, int* spectralCode, int* luminosityCode);

// Finds the calibration row for the codes and the fraction of the way to the next row of the
// same luminosity class (0 when there is none). False when the table does not cover the codes.
bool FindStellarParameterRow(int spectralCode, int luminosityCode, int* row, float* fraction);

// Absolute visual magnitude, B - V, effective temperature (K), bolometric correction and mass
// (solar masses) for the codes; subgiants use the dwarf rows and Ia, Ib and unclassed stars the
// Iab rows. Null outputs are skipped; on failure nothing is written.
bool GetStellarParameters(int spectralCode, int luminosityCode, float* absoluteMagnitude, float* colorIndex,
                          float* temperature, float* bolometricCorrection, float* mass);
