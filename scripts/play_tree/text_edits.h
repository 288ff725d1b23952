// text_edits.h -- the text fields a caller sets in page templates of a play
// tree (the port and address the multiplayer script gives the games)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace play_tree {

// In the file `path` of the play tree, each entry of `key` ("key=...text:old",
// the text last on its line) gets `text`.
struct TextEdit
{
    std::string path;
    std::string key;
    std::string text;
};

// `bytes` with each edit's text set in the lines of its key (the files they
// name are not looked at): what follows the last "text:" of a line that
// begins "key=" is replaced, a "\r" that ends the line kept. Other lines, and
// a line of the key without "text:", stay as they are.
std::string with_texts(std::string_view bytes, const std::vector<TextEdit>& edits);

// `bytes` with the texts of the edits' keys emptied: the same for a file
// whatever texts were set in it, so that a set text is no change of a player's.
std::string texts_cleared(std::string_view bytes, const std::vector<TextEdit>& edits);

} // namespace play_tree
