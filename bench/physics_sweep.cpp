// The physics sweep: still pools, dam breaks and sloshing tanks over cell sizes, depths, substeps, CFL
// numbers, solvers and units, each row a scene run in a process of its own (one worker each, several at
// once), printed as one table with its figures. For a developer judging a change to the solver across
// scales; the suites hold the properties, this shows the whole matrix.
//   physics_sweep [--jobs N] [--seconds S] [--only SUBSTRING] [--set NAME=VALUE]... [--trace] [--list]
#include "tests/physics/drawn_scenes.h"
#include "tests/physics/physics_scenes.h"

#include "platform/cuda/kfx_sim_device.h"
#include "settings/settings_record.h"
#include "solver/core/solver_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace physics;

// Named values every row takes after its own (--set name=value), to see what a setting does to the matrix.
std::vector<std::pair<std::string, double>> g_overrides;

// Writes a number into the settings field of that name; false when there is none or it holds no number.
bool setField(SimSettings& s, const std::string& name, double value) {
    // A name resolves to a settings field only if it is a single value (count 1); array fields are
    // refused. The field's offset is counted in bytes from the start of the SimSettings record.
    const SettingsField* field = findSettingsField(name);
    if (!field || field->count != 1) return false;
    // The value is copied in with memcpy at the byte address rather than through a typed pointer,
    // so no alignment of the field is assumed.
    auto* at = reinterpret_cast<unsigned char*>(&s) + field->offset;
    switch (field->tag) {
    case SettingTag::Float: {
        // Float fields take the double narrowed to float.
        const float v = float(value);
        std::memcpy(at, &v, sizeof v);
        return true;
    }
    case SettingTag::Int32:
    case SettingTag::Int32Flag: {
        // The double is converted to int32 by truncation toward zero, so "--set substeps=2.7"
        // writes 2.
        const std::int32_t v = std::int32_t(value);
        std::memcpy(at, &v, sizeof v);
        return true;
    }
    // Any nonzero value sets the byte flag to 1, so 0.5 counts as on and only exactly 0 as off.
    case SettingTag::ByteFlag:
        *at = value != 0.0 ? 1 : 0;
        return true;
    // Tags other than these four refuse the write, which is how main's probe rejects a name of
    // another kind.
    default:
        return false;
    }
}

// The row's own tweak runs first and the --set overrides after it, so an override beats what a row
// sets. The result of setField is ignored here because main has already probed every override name
// on a scratch record.
SimSettings& settingsFor(const std::function<void(SimSettings&)>& tweak) {
    SimSettings& s = defaultSettings();
    tweak(s);
    for (const auto& [name, value] : g_overrides)
        setField(s, name, value);
    return s;
}

// Seconds each still pool runs (--seconds), and with --trace every frame's figures on standard error.
double g_seconds = 10.0;
bool g_trace = false;
// Per-frame callback handed to every still pool; fastest and level arrive as fractions and are
// printed as percentages.
const PoolTrace traced = [](int frame, double fastest, double level) {
    if (!g_trace) return;
    // Where the fastest particle is, in cells from the tank's corner.
    const std::vector<float4> p = livePositions(), v = liveVelocities();
    // Linear search for the largest squared speed; it starts at index 0, so with no velocities the
    // index stays 0.
    std::size_t at = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z >
            v[at].x * v[at].x + v[at].y * v[at].y + v[at].z * v[at].z)
            at = i;
    // Positions are divided by the cell size to report the location in cells.
    const float h = FluidCuda::g_solver.config.grid.h;
    // With no live particles the origin is printed instead of indexing an empty vector.
    const float4 q = p.empty() ? make_float4(0.0f, 0.0f, 0.0f, 0.0f) : p[at];
    std::fprintf(stderr,
                 "frame %5d  fastest %7.3f %% of sqrt(g d) at (%.2f, %.2f, %.2f) cells  level %+7.3f %%\n",
                 frame, 100.0 * fastest, q.x / h, q.y / h, q.z / h, 100.0 * level);
};

// A row's name is both the --only filter target and the printed label; run produces the row's one
// line of figures and is only called inside a forked child.
struct Row {
    std::string name;
    std::function<std::string()> run;
};

// One line of figures, printf rules.
__attribute__((format(printf, 1, 2))) std::string format(const char* f, ...) {
    // Lines are formatted into a 200-character buffer; vsnprintf truncates anything longer.
    char text[200];
    va_list args;
    va_start(args, f);
    std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

// Still pools: fastest particle over sqrt(g d) and the level's change, over ten seconds.
void addStillPools(std::vector<Row>& rows) {
    struct Shape {
        const char* name;
        int nx, ny;
    };
    // nx and ny give the pool's footprint in cells.
    const Shape shapes[] = {{"square", 8, 8}, {"narrow", 2, 12}, {"wide", 24, 24}};
    const auto add = [&](const std::string& name, float cell, int depth, Shape shape,
                         std::function<void(SimSettings&)> tweak) {
        // The closure captures by value so each row keeps its own cell, depth, shape and tweak
        // after add returns and the loops move on.
        rows.push_back(Row{name, [=] {
                               settingsFor(tweak);
                               const StillPoolFigures f = runStillPool(
                                   stillPoolTank(cell, depth, shape.nx, shape.ny), depth, g_seconds, traced);
                               // A negative fastest ratio is how runStillPool reports a failed
                               // run.
                               if (f.fastestOverWaveSpeed < 0.0) return std::string("failed");
                               return format("fastest %6.2f %% of sqrt(g d)   level %+6.2f %%",
                                             100.0 * f.fastestOverWaveSpeed, 100.0 * f.levelChange);
                           }});
    };
    // Five cell sizes by four depths make 20 rows. The name keeps four characters of
    // std::to_string, which prints six decimals: 0.1f gives "0.10", 4.0f gives "4.00".
    for (const float cell : {0.1f, 0.25f, 1.0f, 4.0f, 8.0f})
        for (const int depth : {10, 20, 40, 60})
            add(std::string("still ") + shapes[0].name + " cell " + std::to_string(cell).substr(0, 4) +
                    " depth " + std::to_string(depth),
                cell, depth, shapes[0], [](SimSettings&) {});
    // Three shapes by three cell sizes by four substep counts make 36 rows, all 20 cells deep.
    for (const Shape& shape : shapes)
        for (const float cell : {0.25f, 1.0f, 8.0f})
            for (const int substeps : {1, 2, 4, 8})
                add(std::string("still ") + shape.name + " cell " + std::to_string(cell).substr(0, 4) +
                        " substeps " + std::to_string(substeps),
                    cell, 20, shape, [substeps](SimSettings& s) { s.substeps = substeps; });
    // Three characters of the CFL number: 0.5f gives "0.5", 3.0f gives "3.0".
    for (const float cfl : {0.5f, 1.0f, 3.0f})
        add("still square cell 1 depth 20 cfl " + std::to_string(cfl).substr(0, 3), 1.0f, 20, shapes[0],
            [cfl](SimSettings& s) { s.cfl = cfl; });
    // pressureSolver 1 is the setting the row names "pcg"; the other rows keep the default.
    add("still square cell 1 depth 20 pcg", 1.0f, 20, shapes[0],
        [](SimSettings& s) { s.pressureSolver = 1; });
    add("still square cell 4 depth 40 pcg", 4.0f, 40, shapes[0],
        [](SimSettings& s) { s.pressureSolver = 1; });
    add("still square cell 1 depth 20 flip 0.99", 1.0f, 20, shapes[0],
        [](SimSettings& s) { s.flipRatio = 0.99f; });
    add("still square cell 4 depth 20 rk2 off", 4.0f, 20, shapes[0], [](SimSettings& s) { s.rk2 = 0; });
    add("still wide cell 4 depth 10 rk2 off cfl 3", 4.0f, 10, shapes[2], [](SimSettings& s) {
        s.rk2 = 0;
        s.cfl = 3.0f;
    });
    add("still wide cell 0.1 depth 10 substeps 1", 0.1f, 10, shapes[2],
        [](SimSettings& s) { s.substeps = 1; });
    for (const float cell : {0.25f, 1.0f, 4.0f})
        add("still wide cell " + std::to_string(cell).substr(0, 4) + " depth 10", cell, 10, shapes[2],
            [](SimSettings&) {});
}

// Dam breaks: a square column's front at T = t sqrt(2 g / a) of 1, 2 and 3, in column widths, and at T = 2
// over Martin and Moyce's 1952 experiment (Z = 2.33 there).
void addDamBreaks(std::vector<Row>& rows) {
    const auto add = [&](const std::string& name, float cell, int side,
                         std::function<void(SimSettings&)> tweak) {
        rows.push_back(Row{name, [=] {
                               settingsFor(tweak);
                               // The tank is built with 6 * side and side as its sizes, and the
                               // front is sampled at T 1, 2 and 3.
                               const DamBreakFigures f =
                                   runDamBreak(damBreakTank(cell, 6 * side, side, 4), side, {1.0, 2.0, 3.0});
                               const std::vector<double>& z = f.front;
                               // Anything other than three front positions means the run did not
                               // reach all three times.
                               if (z.size() != 3) return std::string("failed");
                               char text[200];
                               std::snprintf(
                                   text, sizeof text,
                                   "front %5.3f %5.3f %5.3f at T 1 2 3   T 2 over experiment %5.3f   "
                                   "volume within %4.1f %%",
                                   z[0], z[1], z[2], z[1] / 2.33, 100.0 * f.worstVolumeChange);
                               return std::string(text);
                           }});
    };
    // These groups add 3 + 3 + 4 + 2 + 1 + 1 = 14 dam break rows.
    for (const float cfl : {0.5f, 1.5f, 3.0f})
        add("dam break cell 1 side 24 cfl " + std::to_string(cfl).substr(0, 3), 1.0f, 24,
            [cfl](SimSettings& s) { s.cfl = cfl; });
    for (const int substeps : {1, 4, 8})
        add("dam break cell 1 side 24 substeps " + std::to_string(substeps), 1.0f, 24,
            [substeps](SimSettings& s) { s.substeps = substeps; });
    for (const float cell : {0.1f, 0.25f, 4.0f, 8.0f})
        add("dam break cell " + std::to_string(cell).substr(0, 4) + " side 24", cell, 24,
            [](SimSettings&) {});
    for (const int side : {12, 40})
        add("dam break cell 1 side " + std::to_string(side), 1.0f, side, [](SimSettings&) {});
    add("dam break cell 1 side 40 cfl 0.5", 1.0f, 40, [](SimSettings& s) { s.cfl = 0.5f; });
    add("dam break cell 1 side 24 volume correction off", 1.0f, 24,
        [](SimSettings& s) { s.volumeStiff = 0.0f; });
}

// Sloshing tanks: period over linear theory and the swing kept per period over eight periods.
void addSloshes(std::vector<Row>& rows) {
    const auto add = [&](const std::string& name, float cell, int length, int depth, float tilt,
                         std::function<void(SimSettings&)> tweak) {
        rows.push_back(Row{name, [=] {
                               settingsFor(tweak);
                               const SloshFigures f =
                                   runSlosh(sloshTank(cell, length, depth, 4, tilt), depth, 8);
                               // A negative period ratio is runSlosh's failure mark.
                               if (f.periodOverTheory < 0.0) return std::string("failed");
                               char text[200];
                               std::snprintf(
                                   text, sizeof text,
                                   "period %6.3f of theory   kept %5.1f %% a period   level within %4.2f %%",
                                   f.periodOverTheory, 100.0 * f.keptPerPeriod, 100.0 * f.levelChange);
                               return std::string(text);
                           }});
    };
    // The rows named "hard" use a tilt of 4 instead of 2.
    add("slosh 50 x 40 cell 1 jacobi", 1.0f, 50, 40, 2.0f, [](SimSettings&) {});
    add("slosh 50 x 40 cell 1 pcg", 1.0f, 50, 40, 2.0f, [](SimSettings& s) { s.pressureSolver = 1; });
    add("slosh 50 x 40 cell 4 jacobi", 4.0f, 50, 40, 2.0f, [](SimSettings&) {});
    add("slosh 100 x 20 cell 1 jacobi", 1.0f, 100, 20, 2.0f, [](SimSettings&) {});
    add("slosh 100 x 20 cell 1 hard", 1.0f, 100, 20, 4.0f, [](SimSettings&) {});
    add("slosh 100 x 20 cell 0.25 hard", 0.25f, 100, 20, 4.0f, [](SimSettings&) {});
}

// Falling blobs: the fall in 0.4 s over g t^2 / 2 and the height kept.
void addFallingBlobs(std::vector<Row>& rows) {
    // Three cell sizes by three sides make nine rows; the same 0.4 s goes to both the tank builder
    // and the run.
    for (const float cell : {0.25f, 1.0f, 4.0f})
        for (const int side : {6, 12, 20})
            rows.push_back(Row{
                "falling blob cell " + std::to_string(cell).substr(0, 4) + " side " + std::to_string(side),
                [=] {
                    settingsFor([](SimSettings&) {});
                    const FallFigures f = runFallingBlob(fallingBlobTank(cell, side, 0.4), 0.4);
                    if (f.fallOverTheory < 0.0) return std::string("failed");
                    return format("fall %6.4f of g t^2 / 2   height kept %5.3f", f.fallOverTheory,
                                  f.heightKept);
                }});
}

// Floating crates and emitters through the whole pipeline, and the still pool drawn in centimetres and in
// metres.
void addPipelineScenes(std::vector<Row>& rows) {
    // The name takes five characters for a negative height to keep its minus sign: -0.85f gives
    // "-0.85", while 0.4f gives "0.40" and 0.0f gives "0.00".
    for (const float density : {0.5f, 0.8f})
        for (const float over : {0.4f, 0.0f, -0.85f})
            rows.push_back(Row{"floating crate density " + std::to_string(density).substr(0, 3) +
                                   " let go at " + std::to_string(over).substr(0, over < 0.0f ? 5 : 4) +
                                   " heights",
                               [=] {
                                   const DropFigures f = runFloatingDrop(density, over);
                                   return format("draft %5.3f of Archimedes'   held still %d frames",
                                                 f.draftOverArchimedes, f.longestStandstill);
                               }});
    // Each pair is an emission rate per second and an emitter count; the row reports what
    // runEmitterRate returns against that rate.
    for (const auto& [rate, emitters] :
         {std::pair{10.0f, 1}, std::pair{50.0f, 1}, std::pair{500.0f, 1}, std::pair{100000.0f, 1},
          std::pair{100.0f, 3}, std::pair{100000.0f, 3}})
        rows.push_back(
            Row{"emitters " + std::to_string(emitters) + " at " + std::to_string(int(rate)) + " a second",
                [=] { return format("made %6.4f of the rate", runEmitterRate(rate, emitters)); }});
    rows.push_back(Row{
        "still pool in cm and in m", [] {
            // The same drawn scene is run with scales 1.0 and 0.01 for 60 frames each, so the
            // metre run's coordinates times 100 should match the centimetre run.
            const std::vector<DrawnFrame> cm = runDrawnScene(DrawnKind::StillPool, 1.0, 60);
            const std::vector<DrawnFrame> m = runDrawnScene(DrawnKind::StillPool, 0.01, 60);
            double worst = 0.0;
            // Frames and particles are matched by index, only over the lengths both runs share,
            // and the worst per-axis gap is kept.
            for (std::size_t f = 0; f < cm.size() && f < m.size(); ++f)
                for (std::size_t i = 0; i < cm[f].particles.size() && i < m[f].particles.size(); ++i)
                    worst = std::max({worst, std::fabs(m[f].particles[i].x * 100.0 - cm[f].particles[i].x),
                                      std::fabs(m[f].particles[i].y * 100.0 - cm[f].particles[i].y),
                                      std::fabs(m[f].particles[i].z * 100.0 - cm[f].particles[i].z)});
            // The gap in centimetres is divided by kDrawnCellCm to express it in cells.
            return format("farthest apart %7.5f cells over 2 s", worst / kDrawnCellCm);
        }});
}

// The order rows are added here fixes their indices and therefore the order they print in.
std::vector<Row> allRows() {
    std::vector<Row> rows;
    addStillPools(rows);
    addDamBreaks(rows);
    addSloshes(rows);
    addFallingBlobs(rows);
    addPipelineScenes(rows);
    return rows;
}

// Runs the row in a child on one worker; its one line of figures comes back through a pipe.
struct Child {
    // pid and fd are those of the forked child and the read end of its pipe; row is the index its
    // result is stored under.
    pid_t pid;
    int fd;
    std::size_t row;
};

Child startRow(const Row& row, std::size_t index) {
    int fds[2];
    // If the pipe cannot be made, the row gets a child with pid -1 and no descriptor, and no fork
    // happens.
    if (pipe(fds) != 0) return Child{-1, -1, index};
    const pid_t pid = fork();
    // In the child the read end is closed, the execution layer is set to one worker, and the row
    // runs. _exit skips atexit handlers and the flush of stdio buffers copied from the parent. A
    // failed write exits with 2, which the parent reports as crashed.
    if (pid == 0) {
        close(fds[0]);
        kfxsim::setCpuThreads(1);
        const std::string figures = row.run();
        if (write(fds[1], figures.data(), figures.size()) < 0) _exit(2);
        _exit(0);
    }
    // The parent closes its copy of the write end so that read sees end of file once the child has
    // exited.
    close(fds[1]);
    return Child{pid, fds[0], index};
}

// The figures of a child that has ended (its line is short: the pipe held it whole).
std::string figuresOf(const Child& child, int status) {
    std::string out;
    char buffer[256];
    ssize_t n;
    // Reads until end of file or an error.
    while ((n = read(child.fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, std::size_t(n));
    close(child.fd);
    // An abnormal or nonzero exit, or no output at all, shows as "crashed". A row that returns
    // "failed" still exits 0, so "failed" is printed as it stands.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) out = "crashed";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may report 0, so at least one job is run.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    std::string only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        // Options that take a value match only when an argument follows; otherwise they fall
        // through to the usage message.
        if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            g_seconds = std::max(0.1, std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc && std::strchr(argv[i + 1], '=')) {
            // A --set argument must contain '='; the name is the text before the first '=', and
            // atof reads the rest, giving 0 for text that is not a number.
            const std::string pair = argv[++i];
            const std::size_t eq = pair.find('=');
            g_overrides.emplace_back(pair.substr(0, eq), std::atof(pair.c_str() + eq + 1));
            // A value-initialised scratch record tests the name at once, so a bad name stops the
            // program before any child is forked.
            SimSettings probe{};
            if (!setField(probe, g_overrides.back().first, 0.0)) {
                std::fprintf(stderr, "physics_sweep: no numeric setting named %s\n",
                             g_overrides.back().first.c_str());
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--trace"))
            g_trace = true;
        else if (!std::strcmp(argv[i], "--list"))
            list = true;
        else {
            std::fprintf(stderr, "usage: physics_sweep [--jobs N] [--seconds S] [--only SUBSTRING] [--set "
                                 "NAME=VALUE]... [--trace] [--list]\n");
            return 2;
        }
    }
    std::vector<Row> rows;
    // An empty --only keeps every row; otherwise a row is kept when its name contains the
    // substring anywhere.
    for (Row& row : allRows())
        if (only.empty() || row.name.find(only) != std::string::npos) rows.push_back(std::move(row));
    // --list prints the selected names and runs nothing.
    if (list) {
        for (const Row& row : rows)
            std::printf("%s\n", row.name.c_str());
        return 0;
    }
    // An empty result means the row has not finished; figuresOf never returns an empty string, so
    // empty reliably marks a pending row.
    std::vector<std::string> results(rows.size());
    std::vector<Child> running;
    std::size_t next = 0, printed = 0;
    while (printed < rows.size()) {
        // Children are started until jobs of them are running or no rows remain.
        while (next < rows.size() && int(running.size()) < jobs) {
            running.push_back(startRow(rows[next], next));
            ++next;
        }
        int status = 0;
        // wait blocks until any child ends; its pid is matched against the running list to find
        // which row it belongs to.
        const pid_t ended = wait(&status);
        for (std::size_t c = 0; c < running.size(); ++c)
            if (running[c].pid == ended) {
                results[running[c].row] = figuresOf(running[c], status);
                running.erase(running.begin() + std::ptrdiff_t(c));
                break;
            }
        // Results print strictly in row order: a row that finishes early waits until every row
        // before it has printed, and each line is flushed as it goes.
        while (printed < rows.size() && !results[printed].empty()) {
            std::printf("%-48s %s\n", rows[printed].name.c_str(), results[printed].c_str());
            std::fflush(stdout);
            ++printed;
        }
    }
    return 0;
}
