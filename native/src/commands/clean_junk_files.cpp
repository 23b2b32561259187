#include "commands/clean_junk_files.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "commands/user_temp_folder.hpp"
#include "sysapi/system.hpp"

namespace native {

namespace {

struct Counts {
    std::int32_t cleaned = 0;
    std::int32_t skipped = 0;
};

void count(const sysapi::Status& status, Counts& counts) {
    if (status) {
        ++counts.cleaned;
    } else {
        ++counts.skipped;
    }
}

void walk_folder(sysapi::System& system, const std::string& folder, Counts& counts) {
    auto listing = system.list_folder(folder);
    if (!listing) {
        return;
    }
    std::unique_ptr<sysapi::FolderListing> open_listing = std::move(listing).value();
    for (;;) {
        sysapi::NextEntry next = system.next_folder_entry(*open_listing);
        auto* entry = std::get_if<sysapi::FolderEntry>(&next);
        if (entry == nullptr) {
            break;  // the end, or an entry error that ends the listing uncounted
        }
        const std::string path = system.entry_path(folder, *entry);
        if (system.path_is_file(path)) {
            count(system.delete_file(path), counts);
        } else if (system.path_is_folder(path)) {
            count(system.delete_tree(path), counts);
        }
    }
}

void empty_recycle_bin(sysapi::System& system) {
    const std::vector<std::string> arguments = {
        "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
        "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"};
    // Whether PowerShell ran, and how it ended, changes nothing in the answer.
    (void)system.run_process_and_wait("powershell", arguments, sysapi::create_no_window);
}

}  // namespace

std::string clean_junk_files() {
    sysapi::System& system = sysapi::current_system();
    Counts counts;

    {
        std::vector<std::string> folders;
        folders.reserve(4);
        if (std::optional<std::string> temp = user_temp_folder_to_clean(system)) {
            folders.push_back(std::move(*temp));
        }
        if (const std::optional<std::string> windows = system.windows_folder()) {
            const std::string_view base(*windows);
            folders.push_back(format_text("{}\\Temp", {base}));
            folders.push_back(format_text("{}\\Prefetch", {base}));
            folders.push_back(format_text("{}\\SoftwareDistribution\\Download", {base}));
        }

        system.begin_removal_run();
        for (const std::string& folder : folders) {
            walk_folder(system, folder, counts);
        }
    }  // the folder list goes before the recycle-bin step

    empty_recycle_bin(system);
    return format_text(junk_result_template, {counts.cleaned, counts.skipped});
}

}  // namespace native
