// The folders of src/ stand on floors: a file includes only its own folder and the folders
// below it, no folders include each other round, and no file of the core library includes a
// widget file's header. Read from the #include lines of the tree itself.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the ground up.
const std::vector<std::string> kFloors = {"core",   "criteria", "survey", "graphs",
                                          "tools",  "results",  "export", "sets",
                                          "tables", "app",      "script"};

// One #include line. `from` and `to` are the first path parts of file and header. A file directly
// in the root has no slash, so its `from` is its whole name, which matches no floor.
struct Include {
    std::string file;   // relative to the tree, "core/state.h"
    std::string header; // as written, "core/catalogue.h"
    std::string from, to;
};

// Both lists are sorted before scan returns, and `folders` holds only those directly under the
// root, including any without source files.
struct Scan {
    std::vector<std::string> files;
    std::vector<Include> includes; // those that name a folder of the tree or of the floors
    std::set<std::string> folders;
};

// Goes by the end of the name alone: "core/look_view.h" counts, while "core/view.h" does not,
// since the underscore is required.
bool isWidgetName(const std::string& path) {
    static const std::regex widget(R"((_view|_dialog|_window)\.(h|cpp)$)");
    return std::regex_search(path, widget);
}

// Widget files, main() and the scripted driver build into the executables over both
// libraries; every other file builds into the core library.
bool isCoreLibrary(const std::string& file) {
    // rfind with position 0 can match only at the start, so it tests for the prefix "script/".
    return !isWidgetName(file) && file != "app/main.cpp" && file.rfind("script/", 0) != 0;
}

// Reads text only and never follows an include, so a header that is named need not exist. Files
// other than .h and .cpp are passed over.
Scan scan(const fs::path& root) {
    Scan s;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory())
            s.folders.insert(e.path().filename().string());
    // Anchored at the line start with blanks allowed around the '#', so `  #  include "a/b.h"`
    // matches and a line that begins with // does not. It takes quotes and angle brackets alike.
    static const std::regex line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        // generic_string gives forward slashes on every platform, and the searches for '/' here
        // and in faults() rely on that.
        const std::string file = fs::relative(e.path(), root).generic_string();
        s.files.push_back(file);
        std::ifstream in(e.path());
        std::string text;
        while (std::getline(in, text)) {
            std::smatch m;
            if (!std::regex_search(text, m, line))
                continue;
            const std::string header = m[1];
            // A header without a slash, such as <regex>, names no folder and cannot break the
            // layering.
            const auto slash = header.find('/');
            if (slash == std::string::npos)
                continue;
            const std::string to = header.substr(0, slash);
            // Drops library headers such as <QtCore/qglobal.h>. A floor's name counts even if the
            // tree has no such folder, so an include of it is still checked.
            const bool known = s.folders.count(to) ||
                               std::find(kFloors.begin(), kFloors.end(), to) != kFloors.end();
            if (known)
                s.includes.push_back({file, header, file.substr(0, file.find('/')), to});
        }
    }
    // Directory iteration has no fixed order. Sorting makes the report repeatable and makes "the
    // first file" of a cycle step the first by name.
    std::sort(s.files.begin(), s.files.end());
    std::sort(s.includes.begin(), s.includes.end(), [](const Include& a, const Include& b) {
        return std::tie(a.file, a.header) < std::tie(b.file, b.header);
    });
    return s;
}

// Height of a folder: 0 for core, 1 for criteria and so on up; -1 for a folder that is on no
// floor.
int floorOf(const std::string& folder) {
    const auto it = std::find(kFloors.begin(), kFloors.end(), folder);
    return it == kFloors.end() ? -1 : int(it - kFloors.begin());
}

using Edges = std::map<std::string, std::set<std::string>>;

// The shortest path of folders from `from` to `to` along the includes, both ends included;
// empty when there is none.
std::vector<std::string> shortestPath(const Edges& edges, const std::string& from,
                                      const std::string& to) {
    // Breadth-first search. `came` maps each folder to the one it was reached from and also marks
    // it as seen. The start points to itself. If from and to are equal the result is that one
    // folder, not an empty path.
    std::map<std::string, std::string> came{{from, from}};
    std::vector<std::string> queue{from};
    for (size_t i = 0; i < queue.size(); ++i) {
        // A copy, because push_back below may move the queue's storage while this folder is still
        // in use.
        const std::string at = queue[i];
        if (at == to) {
            std::vector<std::string> path{to};
            // Walks back from the goal, putting each predecessor in front: for a -> b -> c the
            // path grows from {c} to {b, c} to {a, b, c}.
            for (std::string p = to; p != from; p = came[p])
                path.insert(path.begin(), came[p]);
            return path;
        }
        const auto out = edges.find(at);
        if (out == edges.end())
            continue;
        // emplace fails for a folder already seen, so each is queued once and keeps its first,
        // shortest way in. This also ends the search when the folders form a cycle.
        for (const std::string& next : out->second)
            if (came.emplace(next, at).second)
                queue.push_back(next);
    }
    return {};
}

// One line per fault: an include of a higher floor or of a widget header from the core library
// names the file and the include; a cycle of folders names the folders and, for each step, the
// first file whose include makes it.
std::vector<std::string> faults(const fs::path& root) {
    const Scan s = scan(root);
    std::vector<std::string> out;
    for (const std::string& folder : s.folders)
        if (floorOf(folder) < 0)
            out.push_back(folder + "/: a folder on no floor");
    for (const std::string& file : s.files)
        if (file.find('/') == std::string::npos)
            out.push_back(file + ": a file on no floor");
    Edges edges;
    std::map<std::pair<std::string, std::string>, const Include*> firstOf;
    for (const Include& i : s.includes) {
        // Includes within one folder are allowed, and as edges they would turn every such folder
        // into a cycle of its own.
        if (i.from == i.to)
            continue;
        edges[i.from].insert(i.to);
        // emplace keeps the first include for each pair of folders. The pointer aims into
        // s.includes, so that vector must not change while firstOf is in use.
        firstOf.emplace(std::pair{i.from, i.to}, &i);
    }
    for (const Include& i : s.includes) {
        const std::string what = i.file + " includes " + i.header + ": ";
        const int from = floorOf(i.from), to = floorOf(i.to);
        // A folder on no floor has no height to compare and is reported by its own line above. For
        // core/state.h including criteria/catalogue.h the heights are 0 and 1, so criteria stands
        // above core.
        if (from >= 0 && to > from)
            out.push_back(what + i.to + " stands above " + i.from);
        // Independent of the floor check, so a single include can give both lines.
        if (isCoreLibrary(i.file) && isWidgetName(i.header))
            out.push_back(what + "a core library file includes a widget header");
    }
    // Each knot of folders that reach one another is reported once, by its shortest cycle
    // through its lowest folder.
    std::vector<std::string> folders(s.folders.begin(), s.folders.end());
    // Puts the lowest folder first, so a cycle is named from its lowest member. Folders on no
    // floor have height -1 and come before core, and the stable sort keeps them in name order.
    std::stable_sort(
        folders.begin(), folders.end(),
        [](const std::string& a, const std::string& b) { return floorOf(a) < floorOf(b); });
    std::set<std::string> reported;
    for (const std::string& start : folders) {
        // The test for edges comes first so that edges[start] below finds an entry and does not
        // create an empty one.
        if (reported.count(start) || !edges.count(start))
            continue;
        std::vector<std::string> cycle;
        // Tries each folder that start includes and takes the shortest way back. For core ->
        // survey -> core the way back is {survey, core}, and with start in front the cycle has
        // three names. On a tie the first neighbour by name stays.
        for (const std::string& next : edges[start]) {
            const std::vector<std::string> back = shortestPath(edges, next, start);
            if (!back.empty() && (cycle.empty() || back.size() + 1 < cycle.size())) {
                cycle = {start};
                cycle.insert(cycle.end(), back.begin(), back.end());
            }
        }
        if (cycle.empty())
            continue;
        std::string names, steps;
        // A cycle of n names has n - 1 steps, since the start is listed again at the end; the last
        // name therefore adds no step.
        for (size_t k = 0; k < cycle.size(); ++k) {
            names += (k ? " -> " : "") + cycle[k];
            if (k + 1 < cycle.size()) {
                // at() finds every pair, because each step of a cycle is an edge and edges and
                // firstOf are filled together.
                const Include* i = firstOf.at({cycle[k], cycle[k + 1]});
                steps += (k ? ", " : " ") + i->file + " includes " + i->header;
            }
        }
        out.push_back("folder cycle " + names + ":" + steps);
        // Marks every folder that start reaches and that reaches start, which includes start
        // itself. With core, survey and results in one knot, results is marked too, so its longer
        // cycle gives no second line.
        for (const std::string& f : folders)
            if (!shortestPath(edges, start, f).empty() && !shortestPath(edges, f, start).empty())
                reported.insert(f);
    }
    return out;
}

// One string with a line per fault, so a failed comparison prints the whole list; an empty list
// gives "".
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

TEST(Layering, TheSourceTreeStandsOnItsFloors) {
    const fs::path root = fs::path(KESTA_SOURCE_DIR) / "src";
    const Scan s = scan(root);
    // A scan that found nothing would pass without proving anything.
    ASSERT_GT(s.files.size(), 100u) << root;
    ASSERT_GT(s.includes.size(), 300u) << root;
    // The other direction, a folder of the tree that is missing from the floors, is reported by
    // faults().
    for (const std::string& f : kFloors)
        EXPECT_TRUE(s.folders.count(f)) << "no folder src/" << f;
    EXPECT_EQ(joined(faults(root)), "");
}

// Small trees written to a temporary folder, each with the faults it must give.
TEST(Layering, NamesTheFileAndTheIncludeOfEveryFault) {
    struct File {
        const char* path;
        const char* text;
    };
    // A tree to write and the complete list of lines it must give. An empty list means that the
    // tree must pass.
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<std::string> faults;
    } cases[] = {
        {"downward includes only",
         {{"core/state.h", "#pragma once\n#include <QString>\n"},
          {"criteria/rules.cpp", "#include \"core/state.h\"\n#include \"criteria/rules.h\"\n"},
          {"criteria/rules.h", "#pragma once\n"},
          {"results/grids.cpp", "#include \"criteria/rules.h\"\n#include <QtCore/qglobal.h>\n"}},
         {}},
        {"an include of a higher floor",
         {{"core/state.h", "#pragma once\n  #  include \"criteria/catalogue.h\"\n"},
          {"criteria/catalogue.h", "#pragma once\n"}},
         {"core/state.h includes criteria/catalogue.h: criteria stands above core"}},
        {"a higher floor in angle brackets",
         {{"survey/scan.h", "#include <results/engine.h>\n"}, {"results/engine.h", ""}},
         {"survey/scan.h includes results/engine.h: results stands above survey"}},
        {"an include in a comment is no include",
         {{"core/state.h", "// #include \"criteria/catalogue.h\"\n"}, {"criteria/catalogue.h", ""}},
         {}},
        {"two folders that include each other",
         {{"graphs/chart.cpp", "#include \"sets/record.h\"\n"},
          {"sets/record.h", "#include \"graphs/chart.h\"\n"},
          {"graphs/chart.h", ""}},
         {"graphs/chart.cpp includes sets/record.h: sets stands above graphs",
          "folder cycle graphs -> sets -> graphs: graphs/chart.cpp includes sets/record.h, "
          "sets/record.h includes graphs/chart.h"}},
        {"a cycle through three folders",
         {{"survey/a.cpp", "#include \"results/b.h\"\n"},
          {"results/b.h", "#include \"tables/c.h\"\n"},
          {"tables/c.h", "#include \"survey/a.h\"\n"},
          {"survey/a.h", ""}},
         {"survey/a.cpp includes results/b.h: results stands above survey",
          "results/b.h includes tables/c.h: tables stands above results",
          "folder cycle survey -> results -> tables -> survey: survey/a.cpp includes "
          "results/b.h, results/b.h includes tables/c.h, tables/c.h includes survey/a.h"}},
        {"a core library file that includes a widget header",
         {{"criteria/rules.cpp", "#include \"criteria/criteria_view.h\"\n"},
          {"results/grids.h", "#include \"core/look_view.h\"\n"},
          {"criteria/criteria_view.h", ""},
          {"core/look_view.h", ""}},
         {"criteria/rules.cpp includes criteria/criteria_view.h: a core library file includes "
          "a widget header",
          "results/grids.h includes core/look_view.h: a core library file includes a widget "
          "header"}},
        {"widget files, main() and the driver may include widget headers",
         {{"results/grids_view.cpp", "#include \"core/look_view.h\"\n"},
          {"sets/compare_window.h", "#include \"results/results_view.h\"\n"},
          {"app/main.cpp", "#include \"app/main_window.h\"\n"},
          {"app/about_dialog.cpp", "#include \"app/about_dialog.h\"\n"},
          {"script/driver.cpp", "#include \"app/main_window.h\"\n"},
          {"core/look_view.h", ""},
          {"results/results_view.h", ""},
          {"app/main_window.h", ""},
          {"app/about_dialog.h", ""}},
         {}},
        {"a folder on no floor",
         {{"extras/x.cpp", "#include \"core/state.h\"\n"}, {"core/state.h", ""}},
         {"extras/: a folder on no floor"}},
        {"a file beside the floors",
         {{"loose.cpp", "#include \"core/state.h\"\n"}, {"core/state.h", ""}},
         {"loose.cpp: a file on no floor"}},
        {"a cycle of folders on no floor",
         {{"extras/x.cpp", "#include \"more/y.h\"\n"},
          {"more/y.h", "#include \"extras/x.h\"\n"},
          {"extras/x.h", ""}},
         {"extras/: a folder on no floor", "more/: a folder on no floor",
          "folder cycle extras -> more -> extras: extras/x.cpp includes more/y.h, more/y.h "
          "includes extras/x.h"}},
        {"a knot of three folders is reported once, by its shortest cycle",
         {{"core/a.h", "#include \"survey/b.h\"\n"},
          {"survey/b.h", "#include \"core/a.h\"\n#include \"results/c.h\"\n"},
          {"results/c.h", "#include \"core/a.h\"\n"}},
         {"core/a.h includes survey/b.h: survey stands above core",
          "survey/b.h includes results/c.h: results stands above survey",
          "folder cycle core -> survey -> core: core/a.h includes survey/b.h, survey/b.h "
          "includes core/a.h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir dir;
        // Stops here if the folder could not be made: its path would be empty and the files below
        // would be written relative to the working directory.
        ASSERT_TRUE(dir.isValid());
        const fs::path root = dir.path().toStdString();
        for (const File& f : c.files) {
            const fs::path p = root / f.path;
            fs::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before faults() reads it.
            std::ofstream(p) << f.text;
        }
        std::vector<std::string> got = faults(root), want = c.faults;
        // Sorted on both sides, so a case may list its lines in any order. The whole lists are
        // compared, and an extra fault fails as surely as a missing one.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(joined(got), joined(want));
    }
}

} // namespace
