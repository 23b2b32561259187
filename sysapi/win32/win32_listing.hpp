#pragma once

#include <memory>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::win32 {

Result<std::unique_ptr<FolderListing>> list_folder(std::string_view folder);
NextEntry next_folder_entry(FolderListing& listing);

}  // namespace sysapi::win32
