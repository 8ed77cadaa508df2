// The substance material script. Slot 1 is the domain's liquid, slots 2 to 16 the fifteen substances in the
// substance table's order, slot 17 the foam shell.
#include "editor/file_commands/substance_script.h"

#include "io/replace_file.h"
#include "particles/material_table.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

using kfx::os::formatText;

// Each slot's material id equals its slot number, so the ids the mesher gives faces select the
// matching slot directly. The count of 17 and the foam in slot 17 are fixed, so rows land in slots
// 2 to 16 only while the table has at most fifteen rows.
std::string substanceMaterialScript() {
    std::string script = "-- KestrineFX Dazuzi: substance material\n"
                         "-- Generated. One slot per material id the mesher emits.\n\n"
                         "(\n"
                         "  local m = multiSubMaterial numsubs:17 name:\"KestrineFX Substances\"\n"
                         "  m.materialList[1] = standardMaterial name:\"1 domain\" diffuse:(color 40 90 190) "
                         "opacity:70\n"
                         "  m.materialIDList[1] = 1\n";
    for (int i = 0; i < kSubstanceKinds; ++i) {
        const SubstancePreset& row = substanceTable[i];
        // Row 0 lands in slot 2 and row 14 in slot 16, one past the domain's slot 1.
        const int slot = i + 2;
        // The row's colour components, 0 to 1, are scaled to 0 to 255 by truncation; 0.5 gives 127
        // and 1.0 gives 255.
        script +=
            formatText("  m.materialList[%d] = standardMaterial name:\"%d %s\" diffuse:(color %d %d %d)\n",
                       slot, slot, kfx::os::utf16ToUtf8(row.name).c_str(), int(row.red * 255.0f),
                       int(row.green * 255.0f), int(row.blue * 255.0f));
        script += formatText("  m.materialIDList[%d] = %d\n", slot, slot);
    }
    // The material goes to the selected fluid objects, or to every fluid object in the scene when
    // none is selected. It is put in the first Material Editor slot even when no object received
    // it.
    script += "  m.materialList[17] = standardMaterial name:\"17 foam\" diffuse:(color 245 245 250) "
              "selfIllumAmount:20\n"
              "  m.materialIDList[17] = 17\n\n"
              "  local targets = for o in selection where (classof o == KestrineFluid) collect o\n"
              "  if targets.count == 0 do\n"
              "    targets = for o in objects where (classof o == KestrineFluid) collect o\n"
              "  for o in targets do o.material = m\n"
              "  if targets.count == 0 then\n"
              "    format \"KestrineFX: material built but no KestrineFluid object to assign it to.\\n\"\n"
              "  else\n"
              "    format \"KestrineFX: substance material assigned to % object(s).\\n\" targets.count\n"
              "  meditMaterials[1] = m\n"
              ")\n";
    return script;
}

bool writeSubstanceMaterialScript(const std::string& path) {
    return replaceFileWith(path, substanceMaterialScript());
}
