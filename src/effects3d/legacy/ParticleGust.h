#pragma once
/// The gusts the older particles drift with: one record for each clock (game time, real time), shared by
/// every system of the family. The strength swings between a low and a high value at a slow and a fast
/// frequency; every few seconds the direction turns by a random angle about the vertical and the slow
/// frequency is drawn again. Render thread only.

#include "core/Vector3.h"

namespace corelib {

class ParticleGust {
public:
    /// The gust vector of the clock kind (0 game time, 1 real time) at its current reading; updated at
    /// most once every 10 ms of that clock.
    static const Vector3<float>& Get(int clockKind);
    /// The vector at a given time in seconds (the clock reading that Get uses).
    const Vector3<float>& at(double now);

    double lastUpdate = -1.0;
    Vector3<float> direction{1, 0, 0};
    Vector3<float> gust{0, 0, 0};
    float strengthLow = -0.5f;
    float strengthHigh = 2.0f;
    float slowFrequency = 0.628f;
    float fastFrequency = 3.14f;
    double lastTurn = -1000.0;
    float interval = 5.0f;

private:
    void turn(double now);
};

}  // namespace corelib
