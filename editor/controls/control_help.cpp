// The help texts of the panel's controls, by control id. The first line names what the control does.
#include "editor/controls/control_help.h"

#include <algorithm>
#include <iterator>

namespace {

// One entry of the help table: the id of a panel control and the wide help text that control's
// tooltip shows. The text points at a string literal with static storage, so the pointer
// controlHelpText returns stays valid for the whole run and the caller never frees it. An entry
// stands for exactly one control id; a control whose id has no entry gets no help text and so no
// tooltip tool.
struct HelpText {
    // The key of the table and of the search. It is compared against the id GetDlgCtrlID returns
    // for a child window, so it must match the id the control was created with. Entries must stay
    // in ascending order of this field. Two entries with the same id would still pass the order
    // check, because the comparison is strict; lower_bound would then always land on the first of
    // them, and the second text would never be returned.
    int controlId;
    // A null-terminated wide string built with TEXT(). TEXT() gives a wide literal only in a
    // UNICODE build, and this field is const WCHAR*, so the table compiles only in such a build.
    // Lines inside a text are split by CR LF. For example, "A CEILING, not a target.\r\n..." shows
    // as a first line and then the rest below it, once the tooltip is in multiline mode. A text
    // with no CR LF stays on one line and wraps only at the tooltip's width.
    const WCHAR* text;
};

// Sorted by id, for the binary search.
// clang-format off
constexpr HelpText kHelpTexts[] = {
    {2000, TEXT("Cells across the LONGEST axis of the domain.\r\nThe other two axes get as many cells of the same size as fit the box. Doubling it makes eight times the cells, and the water needs about eight particles a cell - raise Max particles with it.")},
    {2004, TEXT("A CEILING, not a target.\r\nThe fill makes what the grid needs (cells x 8) up to this limit. Without GROW POOL the whole ceiling is reserved in video memory at reset, about 80 bytes a particle, whether the particles exist or not.")},
    {2009, TEXT("Pressure iterations - how hard the solver works to keep the water incompressible.\r\nMore iterations cost time in every substep. Too few and deep or fast water slowly loses volume; past the point where the solve has settled, more buy nothing.")},
    {2019, TEXT("Lets the dot cloud actually reach the viewport.")},
    {2032, TEXT("The whitewater POOL - a ceiling on how many can exist.\r\nMemory is claimed for the whole pool at reset. How many of them you see is 'drawn / rendered', not this.")},
    {2046, TEXT("Simulate with ZERO display cost.")},
    {2151, TEXT("Surface cohesion - the film that turns foam specks into connected lace.")},
    {2166, TEXT("How many whitewater particles are DRAWN and RENDERED.\r\nThe pool can hold more than are drawn. Raising this costs viewport and render time, not simulation time.")},
    {2185, TEXT("The height of the INFINITE OCEAN sheet - the flat sea built outside the domain, out to the horizon.\r\nIt does nothing until INFINITE OCEAN is ticked, and FOLLOW FILL LEVEL replaces it with the level measured from the water.")},
    {2191, TEXT("Gives the SOLID its own grid, finer than the fluid grid.")},
    {2192, TEXT("How full a fluid cell must be before the PRESSURE SOLVE calls it wall.")},
    {2194, TEXT("Lets floating bodies land on COLLISION objects.")},
    {2195, TEXT("Type the CELL SIZE and let the resolution follow, instead of the other way round.\r\nTick GRID BY CELL SIZE: the cell count of the longest axis follows the box and the size you type. 1024 cells on an axis is the ceiling.")},
    {2201, TEXT("Ripples on the BUILT MESH - the detail the grid is too coarse to simulate.")},
    {2211, TEXT("Claim memory for the particles that EXIST instead of for every particle Max particles allows.\r\nThe pool then grows as particles are born, up to Max particles. Without it the whole ceiling is reserved at reset.")},
    {2214, TEXT("Real buoyancy torque: bodies tip, roll and right themselves because their centre of buoyancy moves.\r\nSelf-righting above 0.5 still holds every body upright and hides this - lower it toward 0 when bodies should tip.")},
    {2215, TEXT("An artificial torque pulling every body upright, whatever its shape.\r\nIt works against REAL BUOYANCY TORQUE: keep it near 0 when the bodies' own shape should decide how they float.")},
    {2217, TEXT("Does the whole start-up ritual in one click:\r\n- turns DOT CLOUD and the mesh in the viewport on, and flat mode off\r\n- shows vertex colours on the selected objects (or on all of them)\r\n- sets the animation range to 'Frame range QUICK START sets' frames (10000 when that is 1 or less).")},
    {2220, TEXT("Stops the simulation when the card is nearly full, instead of letting the next allocation fail somewhere unpredictable.\r\nIt holds the simulation while free video memory is under 'Keep free (MB)' and says so in the vram line. Turning it off lets an allocation failure take Max down with it.")},
    {2223, TEXT("Generates whitewater from a .kes cache instead of from a live simulation.\r\nNeeds CACHE PLAYBACK with a cache stem and ENABLE WHITEWATER on. The fluid itself is not simulated while it runs.")},
    {2225, TEXT("Runs the whitewater solver over an existing .kes sequence and writes the foam back INTO those frames.")},
    {2226, TEXT("Only foam-tagged particles with AIR ABOVE THEM take part in the cohesion pass.")},
    {2227, TEXT("Left: how many particles were offered to the foam bins this frame. Turn SURFACE ONLY off and on to see what the gate removes on your scene.")},
    {2228, TEXT("Foam is placed by the solver. The mesh is the iso-contour of its own field. Those are two different surfaces, and the foam ends up under the one you can actually see.")},
    {2229, TEXT("How far off that surface, in sim cells. Negative sits under it. Reference footage has most of the foam just proud of the water with a little of it below.")},
    {2230, TEXT("Draws the simulation grid on the faces of the domain, so the cell you are about to simulate at is something you can SEE and count instead of guessing at and re-running.")},
    {2232, TEXT("Books every blow the water lands on a collider against the NODE that collider is, and hands the list to KestrineCity so it can decide what falls down.")},
    {2233, TEXT("What one particle weighs. The solver works in velocity; a force needs a mass, and only you know whether this domain is a bathtub or a bay.")},
    {2236, TEXT("A terrain, or a city sitting on one, has no bottom face - so a ray fired up a column crosses it an ODD number of times, and the interior fill declines the column rather than guess.")},
    {2237, TEXT("SHOW VOXEL GRID draws through the dot cloud, and that path is a one-pixel point list with no size to turn up.")},
    {2239, TEXT("Paints every drawn particle by how WET the cell it stands in is. Overrides the color channel while it is on.")},
    {2240, TEXT("Live whitewater count, refreshed every frame. This is the FOAM/SPRAY/BUBBLE pool - it has nothing to do with the domain particle count higher up the panel.")},
    {2311, TEXT("How many particles are seeded per grid cell.\r\nMore particles a cell give a smoother surface and finer splashes; each one costs memory and time in every substep.")},
    {2333, TEXT("Tune the shot at a count the viewport can carry, then bake it at this one. 0 bakes exactly what is on the panel.")},
    {2363, TEXT("Turbulence for the impact powder ONLY.")},
    {2364, TEXT("Air drag for the impact powder ONLY.")},
    {2365, TEXT("Pulls foam and bubbles ONTO the lace field, instead of the field only deciding where new foam is born.")},
    {2366, TEXT("Packed material gets STRONGER. From the MPM snow-avalanche paper: p0 = K sinh(xi * compaction), and this slider is xi.")},
    {2367, TEXT("The FRICTION ANGLE of the material, in degrees. Strength rises with pressure, which is what gives a heap the slope it stands at instead of spreading flat.")},
    {2368, TEXT("Affine Particle-In-Cell. Each particle carries a small velocity FIELD instead of one vector, so rotation survives the trip to the grid and back.")},
    {2369, TEXT("Carries the DEFORMATION GRADIENT F for every particle - how much the material at that point has been stretched, squashed and rotated since it was born.")},
    {2370, TEXT("det(F) across the live particles - the volume ratio of the material.\r\n1 is the volume the material was born with: below 1 it is compressed, above 1 stretched. Non-finite values mean the step was too large.")},
    {2373, TEXT("How hard the sand bed slows the water flowing through it.")},
    {2374, TEXT("How fast a grain standing in water takes it on. Higher = a wave wets the beach the instant it touches.")},
    {2375, TEXT("How fast a grain out of the water dries again.")},
    {2376, TEXT("Wet grains resist being picked up - but NOT monotonically.")},
    {2377, TEXT("Wet sand is DARKER. This is the one thing everybody reads instantly - a tide line is not a shape, it is a shade.")},
    {2378, TEXT("How far the sand bed is pulled toward its own EARTHY color instead of taking the water's speed ramp.")},
    {2379, TEXT("Stops DRAWING any particle moving slower than this. They are still simulated - they come straight back the frame a force reaches them.")},
    {2380, TEXT("Projects the deformation gradient back onto the DRUCKER-PRAGER yield cone every substep, and lets the material slip by however much it had to give up.")},
    {2381, TEXT("Young's modulus - how stiff the material is before it yields. It sets the elastic response the yield surface is measured against.")},
    {2382, TEXT("Poisson ratio - how much the material bulges sideways when it is squashed.")},
    {2384, TEXT("The friction angle HARDENS as the material is worked.")},
    {2385, TEXT("How fast the hardening curve settles. Large = the material reaches its final friction angle after very little work; small = it keeps changing for a long time.")},
    {2386, TEXT("How much WEAKER a fresh grain is than a worked one, in degrees.")},
    {2387, TEXT("GRAIN CRUSHING. Drucker-Prager makes sand FLOW, but until now a grain could never BREAK - and a boot on gravel, a wheel on a dry riverbed or a boulder landing all crush the material rather than only shearing it.")},
    {2388, TEXT("The stress a WHOLE grain survives. The stress a grain is actually carrying comes from the same yield surface Drucker-Prager uses, so this is measured against the material model rather than against a separate guess.")},
    {2389, TEXT("The Weibull modulus. Grain failure is a PROBABILITY, not a threshold - and that is the whole reason it looks right.")},
    {2390, TEXT("THE SIZE EFFECT: bigger grains are WEAKER. A large grain contains more flaws, so it fails at a lower stress - which is why a graded sand crushes from the top of its size distribution down rather than everywhere at once.")},
    {2391, TEXT("How many pieces a grain breaks into, per unit of stress past its strength. A grain barely over its limit splits in two; one hit far past it shatters.")},
    {2392, TEXT("A hard ceiling on the pieces one break can make. Each piece is a real particle, so this is also the worst case that single frame can ask of the pool.")},
    {2393, TEXT("Grains at or below this size stop breaking. Without a floor a crushing bed subdivides forever and eats the pool.")},
    {2394, TEXT("How fast the fragments leave. A crush releases stored elastic energy and the pieces fly apart - this is that.")},
    {2395, TEXT("Fragments born last frame, and fragments the pool had no room for.")},
    {2426, TEXT("Re-samples the mountain out of the COLLISION list and lays a fresh snowpack on it from the sliders below.")},
    {2427, TEXT("LIVE HAND MOTION. Turn on LIVE RUN, grab the KestrineFX box with the move or rotate tool, and shove it - the water sloshes, climbs the wall you accelerated into, and keeps turning when you stop.")},
    {2428, TEXT("How hard the water feels your hand.")},
    {2429, TEXT("How fast the domain is being moved and turned, measured.")},
    {2430, TEXT("Keeps the simulation running while you are dragging something in a viewport - so you can spin the domain by hand, or shove a collision object through the water with the mouse, and watch it react as you do it.")},
    {2431, TEXT("Draws the snow lying ON the mountain, not only the snow moving down it.")},
    {2432, TEXT("THE AVALANCHE TAKES THE DOMAIN'S PARTICLE POOL.\r\nWith it on, the domain's particles ARE the snow: BUILD / RE-LAY SNOWPACK seeds them from the pack, and the liquid simulation does not run meanwhile.")},
    {2433, TEXT("How hard the powder cloud throws grains upward.")},
    {2434, TEXT("Random speed added to every moving grain.")},
    {2435, TEXT("The two questions every number in this section is really answering, solved from the sliders as they stand.")},
    {2436, TEXT("Registers the selected object as a MATERIAL SOURCE.\r\nChoose the substance, select the object, then press ADD: the domain resets and the particles inside the object take the substance - or, with POUR IT IN, the object pours new ones every frame.")},
    {2437, TEXT("Forgets every material source. The next reset fills the domain as one substance again.")},
    {2438, TEXT("Which substance the next ADD registers. Eight, deliberately, rather than the 52-entry shader library: these numbers have to be physically consistent WITH EACH OTHER - densities that sort correctly against one another - and a short table that is right is worth more than a long one that is plausible.")},
    {2446, TEXT("How hard the substances sort themselves: heavy sinks through light, light rises through heavy.")},
    {2447, TEXT("How many sources are registered, and how many particles were actually re-labelled.")},
    {2448, TEXT("POUR IT IN. The source becomes a vent: new particles of its substance are born inside its volume every frame - a lava vent, a sand hopper, a mud inflow.")},
    {2449, TEXT("How much is poured, per voxel of the source's volume, per frame.")},
    {2455, TEXT("How fast the poured substance leaves the source, aimed down the OBJECT'S OWN local Z.")},
    {2456, TEXT("How fast substances that are TOUCHING trade heat.")},
    {2457, TEXT("Writes ONE file that has everything needed to diagnose a problem from anywhere in the world. Send it to us.")},
    {2458, TEXT("Every foam this solver can actually make, as a complete answer rather than a starting point.")},
    {2459, TEXT("Applies the selected foam and turns whitewater ON - a preset that leaves the system disabled is a preset that appears to do nothing.")},
    {2460, TEXT("Snow that stays where it is. The weak layer is made stronger than any slope on the mountain, so nothing can release.")},
    {2461, TEXT("The classic: a cohesive slab on a weak layer, letting go in one piece above 36 degrees and running as a dense flow at about 35 units/s on a 35 degree slope.")},
    {2462, TEXT("Light, dry and fast - releases at 27 degrees and runs at about 67 units/s.")},
    {2463, TEXT("Spring snow: heavy, slow, and it DEPOSITS. The deposit rate and settling speed are what make it pile into a tongue at the bottom instead of running out flat.")},
    {2500, TEXT("Draws EVERY simulated particle as a faceless dot.\r\nNeither Viewport particles nor the dot cloud ceiling leave anything out, so a big simulation makes the viewport slow.")},
    {2551, TEXT("The under-fill guard. A box at this Resolution needs a known number of particles (cells x 8); when Max particles is below it the water is thin, has no density to form a crest, and reads as mush - three of his scenes were 7-41% full.")},
};
// clang-format on
static_assert(std::size(kHelpTexts) == 92);
// Checks at compile time that the table is in ascending id order, which the binary search in
// controlHelpText needs. An entry inserted out of place, say id 2150 placed after 2151, fails the
// build here. Without this check, the lookup would go wrong silently instead: lower_bound could
// stop on the wrong entry, and a control that has a text would get null and no tooltip. Equal
// neighbouring ids are not caught, since the comparison is a strict less-than.
static_assert(std::is_sorted(std::begin(kHelpTexts), std::end(kHelpTexts),
                             [](const HelpText& a, const HelpText& b) { return a.controlId < b.controlId; }));

} // namespace

// Looks up a control's help text by binary search over the sorted table, in about log2(92), so
// seven, comparisons for any id. It returns null when the id has no entry. That covers id 0, which
// GetDlgCtrlID returns for a window without an id, any id below the first entry, and any id above
// the last entry. The tooltip setup calls it once for each child window of the panel and skips
// every child that gets null.
const WCHAR* controlHelpText(int controlId) {
    // lower_bound with a (entry, id) comparator finds the first entry whose id is not less than
    // controlId. Example: 2009 lands on the 2009 entry itself. 2010 lands on the next entry, 2019,
    // because 2009 is less than 2010 and 2019 is not. 3000 is larger than every id, so it lands on
    // the end. The comparator's argument order (element first, searched value second) is the one
    // lower_bound needs when the value is a plain int rather than a HelpText.
    const auto found = std::lower_bound(std::begin(kHelpTexts), std::end(kHelpTexts), controlId,
                                        [](const HelpText& h, int id) { return h.controlId < id; });
    // The end check must come before found is read, because a search past the last id returns the
    // end iterator, which cannot be dereferenced. The id check then turns a near miss into null.
    // Example: 2010 found the 2019 entry, and since 2019 is not 2010 the result is null rather
    // than the text of some other control.
    return found != std::end(kHelpTexts) && found->controlId == controlId ? found->text : nullptr;
}
