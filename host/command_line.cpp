// Parsing the kfx command line. Arguments beginning with "--" are options (and must be known ones);
// everything else, negative numbers included, is positional.
#include "command_line.h"

#include "commands.h"
#include "map_preview.h"
#include "plugin_loader.h"
#include "kfx_win32_driver.h"
#include "window_snapshots.h"

#include <charconv>

namespace kfx::host {

namespace {

// Printed alone on --help, and after the message of every usage error.
const char* const kUsage = R"(usage: kfx [--plugins DIR] COMMAND ...

commands:
  info                               kfx and host SDK versions, the device, the plug-ins and their classes
  simulate SCENE [--frames A-B] [--out DIR [--preview] [--render]] [--profile]
                                     move the time frame by frame, evaluating the scene as the viewports
                                     do, with a progress line per frame and a timing summary; with --out,
                                     write the plug-in objects' meshes into DIR as NAME_FRAME.obj (and,
                                     in world space, those of the nodes the plug-ins move); with
                                     --preview also a shaded picture of each frame as preview_FRAME.png,
                                     seen by the scene's camera (default: the fluid domain from the front,
                                     above); with --render also each visible plug-in object's render mesh,
                                     asked for through that camera as a renderer would, as
                                     NAME_render_FRAME.obj; with --profile a table of the
                                     solver's passes and the mesher's and output's time at the end
  call SCENE 'Interface.function args...'
                                     call a published script function at the start frame and print
                                     its result
  save SCENE OUT.kfxscene            save the scene as it stands at its start frame as a .kfxscene file
  map SCENE|CLASS --out PICTURE.png  render a texture map as the material editor's sample slot does: over
                                     a plane in UV space and over the sample sphere, side by side; CLASS
                                     is a map class name, SCENE a description with a map among its objects;
                                     the map's rollup is open meanwhile (--snapshots pictures it)

SCENE is a JSON scene description or a saved .kfxscene file. call and save run the actions of the start
frame first, as simulate does.

options:
  --plugins DIR   load the plug-ins (*.dlo, *.dlt) from DIR instead of the folder of kfx
  --frames A-B    the frames to simulate (default: the scene's start to end frame)
  --out DIR       where simulate writes OBJ meshes (created when missing); for map, the picture
  --preview       simulate: write a preview picture of every frame into the --out folder
  --render        simulate: write every plug-in object's render mesh of every frame into the --out folder
  --profile       simulate: time the solver's passes (ms per substep and share), the mesher and the output,
                  and print the table after the run; the solver waits for the device after each pass
  --registry DIR  keep the window system's registry (the editor panel's layout and placement) in DIR for
                  this run, apart from the user's own (also: environment variable KFX_REGISTRY_FOLDER)
  --snapshots DIR write a PNG of every window still open when the scene closes into DIR; simulate
                  then edits the first plug-in object of the selection (else of the scene) after the
                  last frame, so its rollup and the windows it opens are pictured (a panel with
                  folding sections also with most of them folded)
  --help          this text
)";

bool parseFrames(const std::string& text, std::pair<int, int>& frames) {
    // "A-B" where A may be negative: split at the first '-' after the first character.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return false;
    const auto number = [](const std::string& part, int& value) {
        const char* first = part.data();
        const auto [end, ec] = std::from_chars(first, first + part.size(), value);
        // The whole part must be an integer with at most a leading '-'. from_chars takes no
        // leading '+' or spaces, and trailing text leaves end short. So "-5-10" gives -5..10,
        // while "+1-3" and "5x-6" fail.
        return ec == std::errc() && end == first + part.size() && !part.empty();
    };
    // The range may not run backwards: "3--2" splits into 3 and -2 and fails here.
    return number(text.substr(0, dash), frames.first) && number(text.substr(dash + 1), frames.second) &&
           frames.first <= frames.second;
}

// Rebuilds a call typed as several shell words into one call text, quoting words that need it.
std::string joinCall(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        std::string word = words[i];
        // The first word, the Interface.function, goes in as typed. A later word holding a space,
        // tab or double quote is wrapped in quotes, with quotes and backslashes escaped, so the
        // words Fx.say and "a b" become Fx.say "a b".
        if (i > from && word.find_first_of(" \t\"") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : word) {
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += c;
            }
            word = quoted + "\"";
        }
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// Returns 2 for every usage error, against 0 for --help.
int usageError(std::ostream& err, const std::string& what) {
    err << "kfx: " << what << "\n\n" << kUsage;
    return 2;
}

} // namespace

int runKfx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandOptions options;
    std::string registryFolder;
    std::vector<std::string> positional;
    // A single pass: options and their values may stand before, between or after the command and
    // its operands, which keep their order in positional.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help wins from wherever it stands, unless an earlier argument has already returned an
        // error or consumed it as a value, as --out --help does.
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        // Only a "--" prefix marks an option, so "-5" and any other single-dash word except -h is
        // an operand.
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--preview" || arg == "--render") {
            (arg == "--preview" ? options.preview : options.render) = true;
            continue;
        }
        if (arg == "--profile") {
            options.profile = true;
            continue;
        }
        if (arg == "--render") {
            options.render = true;
            continue;
        }
        // Only these five options take a value; any other "--" word is rejected.
        if (arg != "--plugins" && arg != "--frames" && arg != "--out" && arg != "--snapshots" &&
            arg != "--registry")
            return usageError(err, "unknown option " + arg);
        if (i + 1 >= args.size()) return usageError(err, arg + " needs a value");
        // The next argument is consumed as the value even when it starts with "--", so --out --x
        // names a folder called --x.
        const std::string& value = args[++i];
        if (arg == "--plugins") {
            options.pluginFolder = value;
        } else if (arg == "--out") {
            options.outFolder = value;
        } else if (arg == "--snapshots") {
            // Applied at once, before the command is known or checked.
            setWindowSnapshotFolder(value);
        } else if (arg == "--registry") {
            registryFolder = value;
        } else {
            // A local pair, so a failed parse leaves options.frames as it was; a repeated
            // --frames, like a repeated --out or --plugins, overwrites the earlier value.
            std::pair<int, int> frames;
            if (!parseFrames(value, frames))
                return usageError(err, "--frames wants A-B with A <= B, got " + value);
            options.frames = frames;
        }
    }
    if (positional.empty()) return usageError(err, "no command given");
    // Applied once a command is present but before its operands and options are checked, with an
    // empty folder when no --registry was given.
    win32::useRegistryFolder(registryFolder);
    // Plug-ins default to the folder of kfx itself.
    if (options.pluginFolder.empty()) options.pluginFolder = executableFolder();
    const std::string& command = positional.front();
    const std::size_t operands = positional.size() - 1;
    // Checked before the command name, so an unknown command given with --frames gets this message
    // rather than the unknown-command one. --out alone is let through for map: kfx map S --out
    // a.png passes, while kfx info --out d fails.
    if (command != "simulate" && (options.frames || options.preview || options.render || options.profile ||
                                  (!options.outFolder.empty() && command != "map")))
        return usageError(
            err, "--frames, --preview, --profile and --render belong to simulate, --out to simulate and map");
    // Only simulate reaches this with --render or --preview set, and both need the --out folder.
    if (options.render && options.outFolder.empty())
        return usageError(err, "--render writes its meshes into the --out folder: give --out DIR");
    if (options.preview && options.outFolder.empty())
        return usageError(err, "--preview writes its pictures into the --out folder: give --out DIR");
    if (command == "info") {
        if (operands != 0) return usageError(err, "info takes no operands");
        return runInfo(options, out, err);
    }
    if (command == "simulate") {
        if (operands != 1) return usageError(err, "simulate takes one SCENE");
        return runSimulate(positional[1], options, out, err);
    }
    if (command == "call") {
        if (operands < 2) return usageError(err, "call takes a SCENE and 'Interface.function args...'");
        // Every positional word after the SCENE is gathered into the call: call s.json Fx.run 1 2
        // passes Fx.run 1 2.
        return runCall(positional[1], joinCall(positional, 2), options, out, err);
    }
    if (command == "save") {
        if (operands != 2) return usageError(err, "save takes a SCENE and the OUT.kfxscene to write");
        return runSave(positional[1], positional[2], options, out, err);
    }
    if (command == "map") {
        // For map, --out names the picture file rather than a folder, and it is required.
        if (operands != 1 || options.outFolder.empty())
            return usageError(err, "map takes one SCENE or CLASS and --out PICTURE.png");
        return runMap(positional[1], options.outFolder, options.pluginFolder, out, err);
    }
    return usageError(err, "unknown command \"" + command + "\"");
}

} // namespace kfx::host
