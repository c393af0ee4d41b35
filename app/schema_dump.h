#pragma once

#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

namespace lw {

class ComponentRegistry;

// The JSON Schema (draft 2020-12) of scene and template files: the object keys, every component
// type `registry` can create with its designer fields (types from the fields' traits), and every
// enum and record those fields use. Editors that take a JSON Schema check and complete scene files
// with it.
nlohmann::json SceneSchema(const ComponentRegistry& registry);

// Writes SceneSchema to `file` (empty: `out`). A file is written whole or not at all: a failed
// write says why on `err` and leaves any earlier file as it was. Returns the exit status.
int RunSchemaDump(const ComponentRegistry& registry, const std::filesystem::path& file,
                  std::ostream& out, std::ostream& err);

}  // namespace lw
