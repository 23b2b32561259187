#include "bench/walk_like_the_command.hpp"

#include <variant>

#include "sysapi/system.hpp"

namespace bench {

int walk_like_the_command(const std::string& folder) {
    sysapi::System& system = sysapi::platform_system();
    system.begin_removal_run();
    auto listing = system.list_folder(folder);
    if (!listing) {
        return -1;
    }
    int cleaned = 0;
    for (;;) {
        sysapi::NextEntry next = system.next_folder_entry(*listing.value());
        auto* entry = std::get_if<sysapi::FolderEntry>(&next);
        if (entry == nullptr) {
            break;
        }
        const std::string path = system.entry_path(folder, *entry);
        if (system.path_is_file(path)) {
            cleaned += system.delete_file(path) ? 1 : 0;
        } else if (system.path_is_folder(path)) {
            cleaned += system.delete_tree(path) ? 1 : 0;
        }
    }
    return cleaned;
}

}  // namespace bench
