// play_tree_main.cpp -- the play-tree step of scripts/run and scripts/skyrend-multiplayer
//   play-tree [--as NAME] [--root DIR] [--retired FILE] [--set PATH KEY TEXT]... BUILD_TREE PLAY_TREE
// Brings PLAY_TREE up to date with BUILD_TREE (renewal.h). Lines for the user
// go to stderr, each after NAME and ": "; paths below DIR are named from it;
// FILE lists the retired content (content/retired.txt); each --set gives
// KEY's entry in the template PATH (inside the trees) the text TEXT. Ends 1
// when the play tree could not be brought up to date, 2 on a wrong call.
#include "scripts/play_tree/renewal.h"

#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: play-tree [--as NAME] [--root DIR] [--retired FILE] [--set PATH KEY TEXT]... BUILD_TREE "
                 "PLAY_TREE\n";
    return 2;
}

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// PATH named from ROOT when it lies below it.
std::string shown(const std::string& path, const std::string& root)
{
    if (!root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/')
        return path.substr(root.size() + 1);
    return path;
}

// A --set: a path inside the trees, a key of a template line, a text of one
// line.
bool valid_edit(const play_tree::TextEdit& edit)
{
    const auto has = [](const std::string& text, const char* chars) {
        return text.find_first_of(chars) != std::string::npos;
    };
    if (edit.path.empty() || edit.path.front() == '/' || edit.path.back() == '/' || edit.key.empty() ||
        has(edit.key, "=\r\n") || has(edit.text, "\r\n"))
        return false;
    const std::string wrapped = "/" + edit.path + "/";
    return wrapped.find("//") == std::string::npos && wrapped.find("/./") == std::string::npos &&
           wrapped.find("/../") == std::string::npos;
}

// The patterns of a retired-content list: one a line, blank lines and "#"
// comments left out.
std::vector<std::string> read_patterns(const std::string& file)
{
    std::vector<std::string> patterns;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            patterns.push_back(line);
    }
    return patterns;
}

} // namespace

int main(int argc, char** argv)
{
    std::string as = "play-tree", root, retired;
    std::vector<std::string> trees;
    std::vector<play_tree::TextEdit> texts;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--set" && i + 3 < argc)
        {
            texts.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
            i += 3;
            if (!valid_edit(texts.back()))
                return usage();
        }
        else if ((arg == "--as" || arg == "--root" || arg == "--retired") && i + 1 < argc)
            (arg == "--as" ? as : arg == "--root" ? root : retired) = argv[++i];
        else if (arg.rfind("--", 0) == 0 || trees.size() == 2)
            return usage();
        else
            trees.push_back(without_trailing_slashes(arg));
    }
    if (trees.size() != 2 || trees[0].empty() || trees[1].empty())
        return usage();
    root = without_trailing_slashes(root);

    play_tree::Options options;
    options.build = trees[0];
    options.play = trees[1];
    options.texts = texts;
    const auto say = [&as](const std::string& line) { std::cerr << as << ": " << line << "\n"; };
    struct stat st;
    if (stat(options.build.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        say("no build tree " + options.build + "; " + options.play + " is left as it is");
        return 1;
    }
    if (!retired.empty())
        options.retired = read_patterns(retired);
    options.buildName = options.build;
    options.playName = shown(options.play, root);
    options.recordName = shown(play_tree::record_path(options.play), root);
    options.say = say;
    switch (play_tree::renew_play_tree(options))
    {
    case play_tree::Renewed::whole: return 0;
    case play_tree::Renewed::partly:
        say(options.playName + " is not up to date with the build; nothing should run from it until it is");
        return 1;
    case play_tree::Renewed::notLocked: break;
    }
    say("cannot make or lock " + shown(play_tree::lock_path(options.play), root) + "; " + options.playName +
        " is not renewed");
    return 1;
}
