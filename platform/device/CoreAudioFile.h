// Core Audio Format files (".caf") holding linear PCM, which GStreamer on Linux has no demuxer
// for: their samples are rewritten as a WAV file, which every GStreamer decodes.
#pragma once

#include <string>

namespace dev {

// Whether the file begins as a Core Audio Format file does.
bool IsCoreAudioFile(const std::string& path);

// Writes the linear PCM of the Core Audio Format file at cafPath (integer samples of 8, 16, 24
// or 32 bits in either byte order, or 32-bit float) as a WAV file at wavPath; false with the
// reason in *error for any other content, a damaged file or a failed write. Every size and
// offset of the file is checked against what was read.
bool WriteCoreAudioFileAsWav(const std::string& cafPath, const std::string& wavPath, std::string* error);

}  // namespace dev
