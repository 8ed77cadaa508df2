// Creating a fluid domain with the mouse: one click places the pivot on the construction grid; the size
// comes from the settings, so the second point event ends the creation.
#include "object/scene/fluid_object.h"

namespace {

class FluidCreateCallBack : public CreateMouseCallBack {
public:
    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override {
        if (!vpt || !vpt->IsAlive()) return CREATE_ABORT;
        if (msg != MOUSE_POINT && msg != MOUSE_MOVE)
            return msg == MOUSE_ABORT ? CREATE_ABORT : CREATE_CONTINUE;
        if (point == 0) mat.SetTrans(vpt->SnapPoint(m, m, nullptr, SNAP_IN_3D));
        return point == 1 ? CREATE_STOP : CREATE_CONTINUE;
    }

    KestrineFluidObject* object = nullptr; // the object being created
};

FluidCreateCallBack createCallBack;

} // namespace

CreateMouseCallBack* KestrineFluidObject::GetCreateMouseCallBack() {
    createCallBack.object = this;
    return &createCallBack;
}
