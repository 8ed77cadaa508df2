// IParticleObjectExt: the host's particle-access interface, handed out by particle objects through
// GetInterface(PARTICLEOBJECTEXT_INTERFACE). Operations an object does not provide keep these defaults:
// no particles added or deleted, no ages, no per-particle data (null), unit scale.
#pragma once

#include "ifnpub.h"
#include "quat.h"

// INode and Mesh appear here only as pointer types, so their declarations are enough.
class INode;
class Mesh;

#define PARTICLEOBJECTEXT_INTERFACE Interface_ID(0x66c2429a, 0x38d60a0b)

// Only UpdateParticles and NumParticles are pure. Every other member has a body, so an object that
// overrides just those two is complete, and each query it does not provide falls back to the
// defaults below.
class CoreExport IParticleObjectExt : public FPMixinInterface {
public:
    Interface_ID GetID() override { return PARTICLEOBJECTEXT_INTERFACE; }

    // Brings the particles up to time t for the given node.
    virtual bool UpdateParticles(INode* node, TimeValue t) = 0;
    virtual int NumParticles() = 0;
    // Defaults to the live count, so an object that never deletes particles reports the same
    // generated and live counts.
    virtual int NumParticlesGenerated() { return NumParticles(); }
    virtual bool AddParticle() { return false; }
    virtual bool AddParticles(int num) { return false; }
    virtual bool DeleteParticle(int index) { return false; }
    virtual bool DeleteParticles(int start, int num) { return false; }
    virtual int GetParticleBornIndex(int i) { return 0; }
    // The default returns false and leaves index as the caller passed it.
    virtual bool HasParticleBornIndex(int bornIndex, int& index) { return false; }

    // The "current particle" the script interface works on.
    virtual int GetCurrentParticleIndex() { return currentIndex_; }
    // The current index and the current born index are stored separately, and both start at 0.
    // Setting one never changes the other, so an object that ties them together must override the
    // setters.
    virtual int GetCurrentParticleBornIndex() { return currentBornIndex_; }
    virtual void SetCurrentParticleIndex(int index) { currentIndex_ = index; }
    virtual void SetCurrentParticleBornIndex(int bornIndex) { currentBornIndex_ = bornIndex; }

    // The index form and the born-index form both return -1 for any argument, a negative time that
    // differs from a real age of 0.
    virtual TimeValue GetParticleAgeByIndex(int index) { return -1; }
    virtual TimeValue GetParticleAgeByBornIndex(int bornIndex) { return -1; }
    virtual TimeValue GetParticleLifeSpanByIndex(int index) { return -1; }
    virtual TimeValue GetParticleLifeSpanByBornIndex(int bornIndex) { return -1; }
    virtual Point3* GetParticlePositionByIndex(int index) { return nullptr; }
    virtual Point3* GetParticlePositionByBornIndex(int bornIndex) { return nullptr; }
    // Units per tick.
    virtual Point3* GetParticleSpeedByIndex(int index) { return nullptr; }
    virtual Point3* GetParticleSpeedByBornIndex(int bornIndex) { return nullptr; }
    virtual Point3* GetParticleOrientationByIndex(int index) { return nullptr; }
    virtual Point3* GetParticleOrientationByBornIndex(int bornIndex) { return nullptr; }
    virtual AngAxis* GetParticleSpinByIndex(int index) { return nullptr; }
    virtual AngAxis* GetParticleSpinByBornIndex(int bornIndex) { return nullptr; }
    // Uniform scale defaults to 1 while the per-axis scale below defaults to null, so a caller
    // that finds no XYZ scale can fall back to this one.
    virtual float GetParticleScaleByIndex(int index) { return 1.0f; }
    virtual float GetParticleScaleByBornIndex(int bornIndex) { return 1.0f; }
    virtual Point3* GetParticleScaleXYZByIndex(int index) { return nullptr; }
    virtual Point3* GetParticleScaleXYZByBornIndex(int bornIndex) { return nullptr; }
    virtual Matrix3* GetParticleTMByIndex(int index) { return nullptr; }
    virtual Matrix3* GetParticleTMByBornIndex(int bornIndex) { return nullptr; }
    virtual bool GetParticleSelectedByIndex(int index) { return false; }
    virtual bool GetParticleSelectedByBornIndex(int bornIndex) { return false; }
    virtual Mesh* GetParticleShapeByIndex(int index) { return nullptr; }
    virtual Mesh* GetParticleShapeByBornIndex(int bornIndex) { return nullptr; }

private:
    int currentIndex_ = 0;
    int currentBornIndex_ = 0;
};
