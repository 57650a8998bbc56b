#pragma once
/// Reads a particle effect file into one parameter record per listed system.
///
/// Every check that fails asks through the reload prompt: Yes reads the whole file again (the reader
/// throws `ParticleReloadRequest` to its caller), anything else fails the load with the prompt's text.
/// A `BasedOn` chain that comes back to a section already being read, a base file of another class and a
/// child effect that names a file still being loaded are load errors.

#include "effects3d/PS_Params.h"

#include <memory>
#include <string>
#include <vector>

namespace corelib {

class SectFile;

/// Thrown when the user chose to read the file again.
struct ParticleReloadRequest {};

class ParticleFileReader {
public:
    /// The name of the file as it is known to the file objects.
    explicit ParticleFileReader(const char* fileName);

    /// Reads "[General]" and every listed system. childLight tells whether some child effect has lights.
    std::vector<PS_Params> read(int& childLight);
    /// The system being read (empty before the first): what a failed load names.
    const std::string& section() const { return m_section; }

private:
    struct Listed {
        std::string section;
        float delay;
    };
    std::vector<Listed> readList(SectFile& file);
    void readSystem(SectFile& file, PS_Params& p, int& childLight);
    void checkAfterParse(PS_Params& p, int& childLight);
    void checkChildLight(const PS_Params& p, int& childLight);
    void parseSection(SectFile& file, const std::string& fileName, const std::string& section, PS_Params& p);
    void parseBasedOn(const std::string& fileName, const std::string& value, SectFile& file, PS_Params& p);

    void readColours(SectFile& file, int sect, PS_Params& p);
    void readLight(const char* text, PS_Params& p);
    void readTexture(SectFile& file, int sect, PS_Params& p);
    void readShape(SectFile& file, int sect, PS_Params& p);
    void readMotion(SectFile& file, int sect, PS_Params& p);
    void readEmission(SectFile& file, int sect, PS_Params& p);
    void readLook(SectFile& file, int sect, const std::string& fileName, PS_Params& p);
    void readTrailSprite(const char* text, PS_Params& p);
    void readRange(SectFile& file, int sect, const char* key, const char* inverted, float scale, float out[2]);

    /// Shows the prompt (message + the reload question): Yes throws ParticleReloadRequest, else fatal.
    [[noreturn]] void prompt(const std::string& message);
    /// Like prompt, but Yes goes on.
    void promptOrGoOn(const std::string& message);
    /// "Particle '<file>.<section>' : <inner>".
    std::string particleText(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    std::string m_fileName;
    std::string m_section;
    std::vector<std::string> m_basedOnChain;
};

}  // namespace corelib
