// The diagnostic log's lines on the render mesh, the materials, the surface mesher and the colliders'
// solid field, with the notes that explain a figure that looks wrong.
#include "editor/reports/diagnostic_sections.h"

#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"
#include "surface/surface_mesher.h"

#include <cstdint>

namespace {

// Material IDs are reported from 1 to 18; ID n is read from substancePassCounts at index n minus
// 1.
constexpr int kMaterialIds = 18;

void writeMaterialLines(ReportText& out, const SimSettings& s) {
    // The render mesh line appears only above 0.01 GB, and its separator is added only when there
    // is text to follow it.
    if (s.renderMeshGB > 0.01f) {
        const std::string text = kfx::os::fieldToUtf8(s.renderMeshText);
        out.line("Render mesh: %.1f GB estimated%s%s", s.renderMeshGB, text.empty() ? "" : "  |  ",
                 text.c_str());
    }
    out.line("Thermal enabled: %d | Granular: %d (yield %.2f, cohesion %.2f)", flagValue(s.temperatureOn),
             flagValue(s.granularOn), s.yieldStress, s.grainCohesion);
    out.line("Materials: separation %.2f | source speed %.1f | emit %d | surface tension %.2f",
             s.substanceSeparation, s.pourSpeed, flagValue(s.pourIn), s.cohesion);
    // Refitted means the ramp uses a measured window instead of the typed one, so the printed min
    // and max are the values actually in effect.
    if (s.colorWindowRefitted)
        out.line(
            "  ^ COLOUR WINDOW REFITTED: the ramp is using %.1f..%.1f, not the typed window. White means the "
            "fastest thing in the shot, not 300.",
            s.colorWindowMin, s.colorWindowMax);
    out.line("  thermal rates: coolSurf %.4f /s | coolCore %.4f /s | conduct %.3f | sixFaceCrust %d | "
             "coldRigidity "
             "%.2f | sleep %.2f",
             s.surfaceCooling, s.coreCooling, s.heatConduction, s.crustAllFaces, s.coldRigidity,
             s.sleepThreshold);
    // Rates at or below 0.00001 count as zero. The note needs both rates there and thermal on,
    // because one working rate still lets temperature fall.
    if (s.temperatureOn && s.surfaceCooling <= 0.00001f && s.coreCooling <= 0.00001f)
        out.line("  ^ BOTH COOLING RATES ARE ZERO: temperature can never fall, so every particle stays at "
                 "the value "
                 "it was born with and the heat ramp is one flat color. CURE: Surface cooling 0.05-0.30 for "
                 "lava.");
    out.blankLine();
}

void writeSubstanceLines(ReportText& out, const SimSettings& s) {
    int idsUsed = 0;
    // Counts IDs that have any faces, not the faces themselves; the same array then prints each
    // non-zero entry by its ID.
    for (const std::int32_t count : s.substancePassCounts)
        idsUsed += count > 0 ? 1 : 0;
    out.line("  substance passes: %d | substance grid: %s | material IDs in use: %d", s.materialIdsInUse,
             s.substanceGridReady ? "downloaded" : "NOT AVAILABLE", idsUsed);
    if (idsUsed > 0) {
        out.add("  faces by Max material ID:");
        for (int id = 1; id <= kMaterialIds; ++id)
            if (s.substancePassCounts[id - 1] > 0) out.add("  %d=%d", id, s.substancePassCounts[id - 1]);
        out.endLine();
        // The note carries its own CR LF breaks and indentation, so one call prints it as four
        // lines.
        if (s.cacheNoMaterial != 0)
            out.line(
                "  ^ CACHE PLAYBACK: the .kes format carries no material\r\n    channel, so the substance "
                "labels on the GPU are not\r\n    the ones this frame was simulated with. Re-simulate\r\n    "
                "to see the substances separated.");
        // This is only reached with at least one ID in use, so the else branch means exactly one.
        if (idsUsed > 1)
            out.line(
                "  ^ the substances ARE separated in the mesh. To SEE it the object needs a Multi/Sub-Object "
                "material with that many slots - one Standard material paints every id the same colour.");
        else
            out.line("  ^ ONE ID ONLY - the substances are NOT separated in the mesh. Either the scene has a "
                     "single "
                     "substance, or the material grid did not download (line above).");
    }
}

void writeSurfaceLines(ReportText& out, const SimSettings& s) {
    out.line("Surface mesh: %d | method %d (0 blobby / 1 smooth Zhu-Bridson)", flagValue(s.surfaceMesh),
             s.meshMode);
    std::int32_t sparseUsed = 0;
    std::int64_t bricks = 0, cells = 0;
    // The sparse figures are printed only when the sparse mesher reports itself in use. The counts
    // are 64-bit and are cast for %lld.
    sparseMeshStats(&sparseUsed, &bricks, &cells);
    if (sparseUsed)
        out.line("  SPARSE MESHER: %lld bricks = %lld cells alive", static_cast<long long>(bricks),
                 static_cast<long long>(cells));
    // A non-zero meshCoarsened marks detail that was lowered automatically, which is why the used
    // detail can differ from the typed one.
    out.line("  detail x%.2f (used x%.2f)%s | iso %.3f | radius %.2f cells | smooth %.2f", s.meshDetail,
             s.meshDetailUsed, meshCoarsened() != 0 ? "  <-- AUTO-REDUCED to fit VRAM" : "", s.meshIsoLevel,
             s.meshSplatRadius, s.meshSmooth);
    out.line("  weld %d | vcolor %d | triangles %d", flagValue(s.meshWeld), s.meshColorMode, s.meshTriangles);
    out.line("  surface time: total %.1f ms | velocity channel %.1f ms", s.surfaceMs, s.velocityChannelMs);
    out.line("  relax: %d pass x %.2f | vertices relaxed %d", s.meshRelax, s.meshRelaxAmt, s.relaxedVertices);
    // Curvature passes are listed only when set, and are tagged as skipped when the sparse mesher
    // is on.
    if (s.meshCurv > 0)
        out.line("  curvature flow: %d pass%s", s.meshCurv,
                 s.meshSparse ? "  SKIPPED - SPARSE MESHER IS ON" : "");
    writeSubstanceLines(out, s);
    out.line("  foam shell: %d (iso %.3f, radius %.2f)", flagValue(s.meshFoamLayer), s.meshFoamIso,
             s.meshFoamRadius);
    out.blankLine();
}

// Sets the particle-based occupancy measure beside foundInside, which comes from the solid mask.
// Nothing is written when the measure covered no colliders.
void writeOccupancyLines(ReportText& out, const SimSettings& s, long long solidCells, int foundInside) {
    if (s.occupancyColliders <= 0) return;
    out.line("COLLIDER OCCUPANCY (measured from the particles, NOT from the solid mask): %d particle(s) are "
             "inside "
             "%d collider bounding box(es) - the fullest is %.1f%% of rest density.",
             s.occupancyInside, s.occupancyColliders, s.occupancyFraction);
    // With a stride of 4, one particle in four was tested and the result multiplied by four, so
    // the count can be off by about 4. A zero stays exact, since no hit was scaled.
    if (s.occupancyStride > 1)
        out.line("  ^ sampled 1 particle in %d and scaled up, so the count is approximate to about +-%d. "
                 "Zero still "
                 "means zero.",
                 s.occupancyStride, s.occupancyStride);
    // The disagreement case: the box measure finds particles inside a collider while the
    // mask-based search found none. The volume note follows only when a box volume was measured.
    if (s.occupancyInside > 0 && foundInside == 0) {
        out.line(
            "  ^ THESE TWO LINES DISAGREE. Water is standing inside a collider and the reaper cannot see it, "
            "which means the solid mask does not contain that volume. Send this file - it is the case the "
            "census alone can never report.");
        if (s.boxVolumeCells > 0)
            out.line(
                "  ^ VOLUMES: the solid mask marks %lld cell(s). The collider bounding boxes sum to %d, but "
                "that is BOX volume including the air inside each box, counted once per collider - it is not "
                "a target and the two are not a ratio.",
                solidCells, s.boxVolumeCells);
    } else if (s.occupancyInside == 0) {
        // Reached only when nothing is inside. When particles are inside and the mask search also
        // found some, no note is written.
        out.line(
            "  ^ nothing is inside any collider. If the viewport still looks like water in the box, you are "
            "seeing water ABOVE or BELOW it through a top or front view - orbit before believing it.");
    }
}

void writeColliderLines(ReportText& out, const SimSettings& s) {
    out.line("Colliders: %d | Floating bodies: %d (enabled: %d) | Emitters: %d", colliderCount(),
             floaterCount(), flagValue(s.floatersOn), emitterCount());
    out.line("Flicker trace: sim %d | drawn %d | min drawn %d | resets %d", s.simulatedParticles,
             s.shownParticles, s.minDrawn, s.flickerResets);
    out.line("RAM cache: %d frames | %.2f GB | budget %d GB", s.ramCacheFrames, s.ramCacheGB,
             s.ramCacheBudgetGB);
    out.line("  probe (first body): submerged %d / %d voxels = frac %.3f | density %.3f | waterline cell %d",
             s.probeSubmerged, s.probeVoxels, s.probeFraction, s.bodyDensity, s.probeWaterlineCell);
    out.line("Collision proxy: %d (0 concave/1 convex/2 box) | Purge inside solids: %d", s.colliderProxy,
             flagValue(s.purgeInsideSolids));
    out.line("Solid grid: asked %dx | using %dx | %d MB | grid-wall setting %% %d | opened %d cells",
             s.colSub, s.solidGridUsed, s.solidGridMB, s.colGridFill, s.solidCellsOpened);

    long long solidCells = 0;
    int foundInside = 0, deleted = 0;
    getEjectStats(solidCells, foundInside, deleted);
    // The grid size is multiplied in double so a large grid cannot overflow int; 2048 x 1024 x
    // 1024 already exceeds it. Example: 500000 solid cells in a 10000000-cell grid prints 5.00%,
    // and a grid of one cell or none prints 0.
    const double gridCells = double(s.gridX) * double(s.gridY) * double(s.gridZ);
    out.line(
        "Solid CENSUS: %lld cells are solid (%.2f%% of the grid) | %d particle(s) found inside a solid last "
        "frame, %d of them deleted as unreachable",
        solidCells, gridCells > 1.0 ? double(solidCells) * 100.0 / gridCells : 0.0, foundInside, deleted);
    const long long hostSolid = static_cast<long long>(s.hostSolidCells);
    out.line("  HOST count of the same mask at upload: %lld (voxeliser has run %d time(s), last on frame %d)",
             hostSolid, s.voxeliserRuns, s.voxeliserLastFrame);
    // Only runs when there is a host count to compare. When the card holds less than half of it,
    // the upload is blamed (host 1000, card 400). Otherwise, a parity count more than twice the
    // host count marks the parity figure as stale (host 1000, parity 3000).
    if (hostSolid > 0) {
        if (0.5 * double(hostSolid) > double(solidCells))
            out.line(
                "  ^ THE UPLOAD IS LOSING THE MASK. The host built %lld solid cells and the card holds %lld. "
                "The collider is correct and the solver never received it.",
                hostSolid, solidCells);
        else if (s.parityCells > 0 && double(hostSolid) < 0.5 * double(s.parityCells))
            out.line(
                "  ^ THE PARITY LINE IS STALE. It reports %d cells from an EARLIER voxelisation; the mask "
                "actually built this time holds %lld.",
                s.parityCells, hostSolid);
    }
    out.line(
        "Shell seal: %d diagonal seam(s) closed before the interior flood. A rotated collider needs this; an "
        "axis-aligned one reports 0.",
        s.shellSeams);
    // A negative parityCells marks that the ray-parity interior pass did not run.
    if (s.parityCells < 0)
        out.line(
            "Interior by geometry: NOT RUN - SOLID INTERIORS is off, so the collider is a SHELL and water is "
            "supposed to be able to sit inside it.");
    else
        out.line(
            "Interior by GEOMETRY (ray parity - it does not use the voxel shell at all): %d cell(s) marked "
            "solid that the flood had missed | %d column(s) declined (open mesh there).",
            s.parityCells, s.oddParityColumns);
    writeOccupancyLines(out, s, solidCells, foundInside);
    // Solid cells exist and neither the mask search nor the occupancy measure sees water inside,
    // which is reported as the expected result.
    if (solidCells > 0 && foundInside == 0 && s.occupancyInside < 1)
        out.line(
            "  ^ zero is the RIGHT answer here: the fill refuses to seed inside a collider in the first "
            "place, "
            "so there is nothing left for the reaper to remove. The %lld solid cells prove the voxelisation "
            "and the readback both work.",
            solidCells);
    // Colliders are present and collision is on, yet not one cell is solid, so the mask is empty.
    if (colliderCount() > 0 && s.collisionOn && solidCells == 0)
        out.line(
            "  ^ THE COLLIDER IS NOT VOXELISING. There are colliders and COLLISION ENABLED is on, but not "
            "one "
            "cell of the solid field is solid - so nothing can collide and nothing can be purged. Check the "
            "object is closed geometry and that it overlaps the domain box.");
    out.line("Bodies vs colliders: %d | bodies in contact this frame: %d", flagValue(s.rigidVsCollider),
             s.bodiesInContact);
}

} // namespace

// The sections are written in this order: materials, surface mesh, then colliders.
void writeDiagnosticMeshLines(ReportText& out, const SimSettings& s) {
    writeMaterialLines(out, s);
    writeSurfaceLines(out, s);
    writeColliderLines(out, s);
}
