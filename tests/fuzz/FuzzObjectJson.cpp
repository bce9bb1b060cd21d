// Object templates and scenes through the object reader, into the template
// store of a fresh world (nothing wakes there).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "dev/DevComponents.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  static const bool registered = (RegisterDevComponents(), true);
  (void)registered;
  const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  World world;
  LoadProblems problems{"Fuzz/Input"};
  if (doc.is_object() && doc.contains("objects")) {
    ObjectJson::BuildAll(doc["objects"], nullptr, &world.templateStore(), problems);
  } else {
    ObjectJson::Build(doc, nullptr, &world.templateStore(), problems);
  }
  return 0;
}
