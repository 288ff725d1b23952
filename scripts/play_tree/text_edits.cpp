// text_edits.cpp -- setting and clearing the text fields of template lines
#include "scripts/play_tree/text_edits.h"

namespace play_tree {

namespace {

constexpr std::string_view kText = "text:";

// The line with the text of the last edit of its key set, if any names it.
std::string set_line(std::string_view line, const std::vector<TextEdit>& edits, bool clear)
{
    const TextEdit* edit = nullptr;
    for (const TextEdit& e : edits)
        if (line.size() > e.key.size() && line.compare(0, e.key.size(), e.key) == 0 && line[e.key.size()] == '=')
            edit = &e;
    const size_t at = edit ? line.rfind(kText) : std::string_view::npos;
    if (at == std::string_view::npos || at <= edit->key.size())
        return std::string(line);
    const bool cr = !line.empty() && line.back() == '\r';
    std::string out(line.substr(0, at + kText.size()));
    if (!clear)
        out += edit->text;
    if (cr)
        out += '\r';
    return out;
}

std::string set_texts(std::string_view bytes, const std::vector<TextEdit>& edits, bool clear)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty())
    {
        const size_t end = bytes.find('\n');
        out += set_line(bytes.substr(0, end), edits, clear);
        if (end == std::string_view::npos)
            break;
        out += '\n';
        bytes.remove_prefix(end + 1);
    }
    return out;
}

} // namespace

std::string with_texts(std::string_view bytes, const std::vector<TextEdit>& edits)
{
    return set_texts(bytes, edits, false);
}

std::string texts_cleared(std::string_view bytes, const std::vector<TextEdit>& edits)
{
    return set_texts(bytes, edits, true);
}

} // namespace play_tree
