#include "commands/optimize_ram.hpp"

#include <array>
#include <cstdint>

#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "sysapi/system.hpp"

namespace native {

namespace {
constexpr std::uint32_t max_process_ids = 2048;
}

std::string optimize_ram() {
    sysapi::System& system = sysapi::current_system();

    std::array<std::uint32_t, max_process_ids> ids{};
    std::uint32_t bytes_returned = 0;
    std::int32_t trimmed = 0;

    if (system.EnumProcesses(ids.data(), sizeof(ids), &bytes_returned)) {
        // A layer that reports more than the buffer holds must not walk us off its end.
        const std::uint32_t count =
            std::min<std::uint32_t>(bytes_returned / sizeof(std::uint32_t), max_process_ids);
        for (std::uint32_t i = 0; i < count; ++i) {
            sysapi::OwnedProcessHandle process(
                system,
                system.OpenProcess(sysapi::process_query_information | sysapi::process_set_quota,
                                   false, ids[i]));
            if (!process) {
                continue;
            }
            if (system.EmptyWorkingSet(process.get())) {
                ++trimmed;
            }
            // The handle closes here, before the next process is opened.
        }
    }

    return format_text(ram_result_template, {trimmed});
}

}  // namespace native
