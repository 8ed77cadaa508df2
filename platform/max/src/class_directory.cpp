// The directory of classes the host can create: lookups by id (scene loading) and by name (scene
// descriptions, scripts), and creating a scene object as the user would.
#include "class_directory.h"
#include "object.h"
#include "platform/os/text.h"

#include <algorithm>

namespace kfx::max {

namespace {

// A function-local static builds the list on first use, already holding the host's own mesh class,
// so registering and lookups work before any library loads.
std::vector<ClassEntry>& directory() {
    static std::vector<ClassEntry> entries{{triObjectClassDesc(), "(host)"}};
    return entries;
}

} // namespace

bool registerClass(ClassDesc* desc, const std::string& library) {
    // A class already listed under the same super class and class id is refused, so the first
    // registration wins.
    if (!desc || findClass(desc->SuperClassID(), desc->ClassID())) return false;
    directory().push_back({desc, library});
    return true;
}

void unregisterLibraryClasses(const std::string& library) {
    auto& entries = directory();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const ClassEntry& e) { return e.library == library; }),
                  entries.end());
}

const std::vector<ClassEntry>& registeredClasses() {
    return directory();
}

ClassDesc* findClass(SClass_ID superClass, Class_ID classId) {
    for (const ClassEntry& entry : directory())
        if (entry.desc->SuperClassID() == superClass && entry.desc->ClassID() == classId) return entry.desc;
    return nullptr;
}

// Internal names match first, for any class, public or not. After that a public display name must
// be unique: two public classes called "Noise" produce the ambiguity error instead of one of them.
ClassDesc* findClassByName(const std::string& name, std::string& error) {
    for (const ClassEntry& entry : directory())
        if (entry.desc->InternalName() && kfx::os::utf16ToUtf8(entry.desc->InternalName()) == name)
            return entry.desc;
    std::vector<ClassDesc*> matches;
    for (const ClassEntry& entry : directory())
        if (entry.desc->IsPublic() && kfx::os::utf16ToUtf8(entry.desc->ClassName()) == name)
            matches.push_back(entry.desc);
    if (matches.size() == 1) return matches.front();
    error = matches.empty() ? "no plug-in class named \"" + name + "\" is loaded"
                            : "the class name \"" + name + "\" is ambiguous; use the internal name";
    return nullptr;
}

bool makesSceneObjects(SClass_ID superClass) {
    return superClass == GEOMOBJECT_CLASS_ID || superClass == SHAPE_CLASS_ID || superClass == HELPER_CLASS_ID;
}

Object* createObject(ClassDesc* desc, std::string& error) {
    if (!makesSceneObjects(desc->SuperClassID())) {
        error = "class \"" + kfx::os::utf16ToUtf8(desc->ClassName()) + "\" does not make scene objects";
        return nullptr;
    }
    // The static_cast to Object relies on the super class check above. FALSE asks for a fresh
    // object rather than one about to be filled by loading.
    auto* object = static_cast<Object*>(desc->Create(FALSE));
    if (!object) error = "class \"" + kfx::os::utf16ToUtf8(desc->ClassName()) + "\" created nothing";
    return object;
}

} // namespace kfx::max
