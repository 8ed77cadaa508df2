// The process-wide render view record.
#include "object/output/render_view.h"

RenderViewAxes& renderViewAxes() {
    static RenderViewAxes axes;
    return axes;
}

RenderNodeTransform& renderNodeTransform() {
    static RenderNodeTransform transform;
    return transform;
}
