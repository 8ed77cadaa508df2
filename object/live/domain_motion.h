// DomainMotion: what one fluid object remembers of its domain's motion between evaluations: the dynamic
// step's rate limit and smoothed centre of mass, the frame vectors last handed to the step, their smoothed
// forms, and the hand motion's previous pose.
#pragma once

#include <matrix3.h>
#include <windows.h>

#include <cstdint>

// The four vectors of the liquid's frame that the frame step receives, in the domain's frame.
struct FrameVectors {
    Point3 gravity;      // gravity as the domain sees it
    Point3 acceleration; // the frame's own acceleration, negated (what the liquid feels)
    Point3 spin;         // radians per second
    Point3 spinRate;     // radians per second squared
};

struct DomainMotion {
    Point3 smoothedCentreOfMass;
    int lastDynamicFrame = INT32_MIN; // timeline frame of the last dynamic step
    ULONGLONG lastDynamicTick = 0;    // tick count (ms) of the last LIVE RUN dynamic step
    std::uint8_t frameVectorsValid = 0;
    FrameVectors saved;
    Point3 accelerationSmoothed, spinSmoothed, spinRateSmoothed;
    // Hand motion.
    std::uint8_t handPrevValid = 0;
    ULONGLONG lastHandTick = 0; // 0 none
    Point3 handPrevPosition, handPrevVelocity;
    Matrix3 handPrevTransform;
};
