// text_edits_test.cpp -- the text fields set in template lines, and emptied
// so that a file compares the same whatever texts were set in it
#include "scripts/play_tree/text_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using play_tree::TextEdit;

namespace {

// The last line begins with serverPort but has 'H', not '=', right after that key, so no
// serverPort edit touches it.
const std::string kLoginBytes = "title=type:Label, text:Log on\n"
                                "serverIP=type:AWTComponent, id:1001, text:10.0.0.7\n"
                                "serverPort=type:AWTComponent, id:1002, text:8888\n"
                                "serverPortHint=type:Label, text:port\n";

} // namespace

// Only lines that start with an edit's key followed directly by '=' are edited, and a final line
// with no '\n' is edited too.
TEST(TextEdits, EachKeysLineGetsItsTextAndNoOtherLineChanges)
{
    // Each case gives input bytes, the edits, then what with_texts must return and what
    // texts_cleared must return.
    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<TextEdit> edits;
        std::string set;
        std::string cleared;
    } cases[] = {
        {"two keys of a page",
         kLoginBytes,
         {{"p", "serverIP", "127.0.0.1"}, {"p", "serverPort", "9100"}},
         "title=type:Label, text:Log on\n"
         "serverIP=type:AWTComponent, id:1001, text:127.0.0.1\n"
         "serverPort=type:AWTComponent, id:1002, text:9100\n"
         "serverPortHint=type:Label, text:port\n",
         "title=type:Label, text:Log on\n"
         "serverIP=type:AWTComponent, id:1001, text:\n"
         "serverPort=type:AWTComponent, id:1002, text:\n"
         "serverPortHint=type:Label, text:port\n"},
        {"the text after the last \"text:\", a line end of \"\\r\\n\" kept, no end at the end",
         "portNumber=a, text:x, text:8888\r\nportNumber=text:1",
         {{"p", "portNumber", "9"}},
         "portNumber=a, text:x, text:9\r\nportNumber=text:9",
         "portNumber=a, text:x, text:\r\nportNumber=text:"},
        {"a line of the key without a text, and the key inside another line",
         "serverIP=id:1\nx serverIP=text:a\n",
         {{"p", "serverIP", "127.0.0.1"}},
         "serverIP=id:1\nx serverIP=text:a\n",
         "serverIP=id:1\nx serverIP=text:a\n"},
        {"the last edit of a key wins",
         "serverPort=text:1\n",
         {{"p", "serverPort", "2"}, {"p", "serverPort", "3"}},
         "serverPort=text:3\n",
         "serverPort=text:\n"},
    };
    // When several edits name the same key, the scan keeps the last match, so in the fourth case
    // "3" wins over "2".
    for (const auto& c : cases)
    {
        // The trace tags any failed expectation with the case's description.
        SCOPED_TRACE(c.what);
        // Only what follows the last "text:" is replaced: "text:x, text:8888\r" becomes "text:x,
        // text:9\r", with the '\r' put back.
        EXPECT_EQ(play_tree::with_texts(c.bytes, c.edits), c.set);
        // Clearing keeps the same prefix and drops the text, so "text:8888" becomes "text:".
        EXPECT_EQ(play_tree::texts_cleared(c.bytes, c.edits), c.cleared);
        // Whatever texts were set, the file compares the same.
        EXPECT_EQ(play_tree::texts_cleared(c.set, c.edits), c.cleared);
    }
}
