/*
 * Loads the game's data tables through GameTables and files each fault found there under its
 * table, then checks that the car table's model templates exist as files. Both kinds of finding go
 * into the caller's ContentProblems, so one run lists them together.
 */
#include "game/content/TableCheck.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Resources.h"
#include "game/content/ContentProblems.h"
#include "game/progress/GameTables.h"

namespace dl {

namespace {

// Each car's Prefab names a template under Prefabs/Cars.
void CheckCarModelsNamed(const CarInfoDatas& cars, ContentProblems& out) {
  const std::string file = GameTables::FileOf(GameTables::kCarTable);
  for (std::size_t i = 0; i < cars.CarInfos.size(); ++i) {
    const CarInfoData& car = cars.CarInfos[i];
    const std::string who = "CarInfos[" + std::to_string(i) + "] (car " + std::to_string(car.ID) + ")";
    // With an error_code the file query does not throw; a query that fails returns false and is
    // reported as a missing template.
    std::error_code ec;
    if (car.Prefab.empty()) out.Add(file, who + " names no Prefab (its model template)");
    else if (!std::filesystem::is_regular_file(Resources::FilePath("Prefabs/Cars/" + car.Prefab), ec))
      out.Add(file, who + " names the template \"Prefabs/Cars/" + car.Prefab + "\", which does not exist");
  }
}

}  // namespace

void CheckTables(ContentProblems& out) {
  GameTableSet tables;
  std::vector<TableFault> faults;
  GameTables::Load(tables, faults);
  for (const TableFault& f : faults) out.Add(GameTables::FileOf(f.table), f.Text());
  if (!tables.cars.CarInfos.empty()) CheckCarModelsNamed(tables.cars, out);  // else the table's fault says why
}

}  // namespace dl
