#pragma once

#include <span>

#include "context/compiled_configuration.hpp"
#include "shell/permission_manifest.hpp"

namespace native {

// The owned manifest records of the compiled permission tables.
shell::ManifestMap make_manifest_map(std::span<const compiled::Manifest> manifests);

}  // namespace native
