// The product warnings of cvinf check (see product_check.h).
#include "product_check.h"

#include <set>
#include <vector>

#include "../cvpack/hand_over_checks.h"
#include "../cvpack/layout_plan.h"

namespace cvinf {

// Reads the script's rows, lays them out over the product tree into one shared plan, and passes
// the set of installed names from that plan to the hand-over checks. A script or tree that cannot
// be read ends the work early with that error as the sole warning line.
std::string ProductWarnings(const std::string& shownName, const std::string& scriptPath,
                            const std::string& productDir) {
    const std::string prefix = shownName + ": warning: ";
    std::vector<cvpack::ScriptRow> rows;
    cvpack::ScriptFacts facts;
    std::string error;
    if (!cvpack::ReadScriptRows(scriptPath, &rows, &error, &facts))
        return prefix + error + "\n";
    cvpack::ProductTree tree;
    if (!cvpack::ReadTree(productDir, &tree, &error))
        return prefix + error + "\n";
    std::string out;
    std::vector<cvpack::PlannedFile> plan;
    // A refused row adds its warning and the loop goes on, so one run reports all such rows.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!cvpack::PlanRow(i, rows[i], cvpack::PackChoices{}, tree, &plan, &error))
            out += prefix + "cvpack layout would refuse it: " + error + "\n";
    }
    std::set<std::string> installed;
    for (const cvpack::PlannedFile& file : plan) installed.insert(file.installed);
    for (const std::string& warning :
         cvpack::HandOverWarnings(installed, facts.helpCopy, facts.helpFile)) {
        out += prefix + warning + "\n";
    }
    return out;
}

}  // namespace cvinf
