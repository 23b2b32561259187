#include "commands/format_text.hpp"

namespace native {

namespace {

template <typename Values, typename Append>
std::string fill(std::string_view text_template, const Values& values, Append append) {
    std::string out;
    out.reserve(text_template.size() + 16);
    auto next = values.begin();
    std::size_t pos = 0;
    while (pos < text_template.size()) {
        auto hole = text_template.find("{}", pos);
        if (hole == std::string_view::npos || next == values.end()) {
            out.append(text_template.substr(pos));
            break;
        }
        out.append(text_template.substr(pos, hole - pos));
        append(out, *next++);
        pos = hole + 2;
    }
    return out;
}

}  // namespace

std::string format_text(std::string_view text_template,
                        std::initializer_list<std::int32_t> counts) {
    return fill(text_template, counts,
                [](std::string& out, std::int32_t count) { out += std::to_string(count); });
}

std::string format_text(std::string_view text_template,
                        std::initializer_list<std::string_view> texts) {
    return fill(text_template, texts, [](std::string& out, std::string_view text) { out += text; });
}

}  // namespace native
