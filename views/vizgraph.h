#pragma once
// The include graph of a project, without windows: one node per C/C++ file,
// an edge from each file to every file it names in a quoted #include, the
// include depth of each file, boxes that stack a header with its sources,
// group nodes per directory and the force model that lays it all out. The
// graph pane (views/ui/visualize.h) draws it and feeds it the mouse.
//
// Node list layout: [file nodes][group nodes][pair boxes]. Files come first
// (members in member order, then files reached only through includes),
// group nodes from splitIndex, pair boxes from pairStart. Edges are indexes
// into the list, so nodes are only appended; the one removal is of the pair
// boxes at the end.
//
// Positions are in graph units with (0, 0) at the pane's centre before
// panning and y growing downwards; scale is pixels per unit.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

struct SProjectMember;

struct SVizNode {
    SVizNode(int index, const QString &path, const QString &dir, bool isMember, double x, double y);

    int index;         // member index; -1 for nodes not made from a member
    QString path;      // full path; a group node's directory; empty for a pair box
    QString dir;       // directory with its trailing '/'; empty for a pair box
    QString baseName;  // a pair box's header name without extension
    double x, y;
    double vx = 0, vy = 0;
    double fx = 0, fy = 0;
    int width = 0, height = 0;
    // A file: index of its group node (0 when not grouped); a group node:
    // the number of files in it; 0 for a pair box.
    int group = 0;
    int level = 0;  // include depth; INT_MAX when unresolved (cycles)
    bool isMember;
    bool missing = false;
    bool dragging = false;
    bool isGroup;     // path and dir are the same text: group nodes and pair boxes
    qint64 time = 0;  // last write, seconds since the epoch; 0 unknown
    quint32 size = 0;
    SVizNode *pair = nullptr;
    std::vector<int> edges;
    std::vector<SVizNode *> members;  // a pair box: the header first

    // The text in the box: a group's directory without its final '/', a
    // file's name.
    QString label() const;
};

// Appends to out the full paths of the quoted #include lines of a file. The
// file is read until 100 lines in a row (from its start or from the last
// quoted include) brought none; "../" (or "..\") at the start of a name of
// more than three characters climbs from the file's folder. Case is kept.
void readIncludes(const QString &path, QStringList &out);

struct SVizConstants {
    int spring = 10;         // k
    int reflection = 10000;  // R
    int dirDist0 = 100;      // D0
    bool includeForce = true;
};
// The constants from the global settings (defaults without them).
SVizConstants vizConstantsFromSettings();

class CVizGraph {
public:
    CVizGraph();
    ~CVizGraph();
    CVizGraph(const CVizGraph &) = delete;
    CVizGraph &operator=(const CVizGraph &) = delete;

    std::vector<std::unique_ptr<SVizNode>> nodes;
    std::vector<SVizNode *> drawOrder;  // oldest first, newest on top
    std::vector<SVizNode *> selection;  // nodes the pane has selected
    int splitIndex = 0;
    int pairStart = -1;
    double scale = 1.0;
    int offsetX = 0, offsetY = 0;

    // Uniform integers for coincident nodes (tests inject one).
    std::function<int()> random;
    // Read at each layout step.
    std::function<SVizConstants()> constants = vizConstantsFromSettings;
    // Which files are read for includes (the type named "CPP").
    std::function<bool(const QString &path)> isCppFile;

    // Empties the graph, the selection and the zoom.
    void reset();
    SVizNode *addNode(int index, const QString &path, const QString &dir, bool isMember, double x, double y);
    // A node per member file (folders get none but count in the index), at
    // its saved place or at random inside a pane of the given client size.
    void addMemberNodes(const std::vector<SProjectMember> &members, int clientWidth, int clientHeight);
    // The whole build: nodes, includes (when asked), directory groups,
    // drawing order and levels.
    void build(const std::vector<SProjectMember> &members, int clientWidth, int clientHeight, bool withIncludes);
    // Sizes of all nodes and the include edges of the C/C++ files among
    // them; files reached only through includes are appended.
    void buildIncludeEdges();
    void sortByTime();
    void computeLevels();
    bool allTargetsBelow(const SVizNode &node, int bound) const;
    // Box sizes from a text measure (width, height of a label).
    void measureNodes(const std::function<void(const QString &text, bool isGroup, int &w, int &h)> &measure);
    void buildPairs();
    void removePairs();
    SVizNode *findPairFor(const QString &name) const;
    void groupByDirectory();
    SVizNode *findNodeByPath(const QString &path) const;

    // One step of the force model; the caller repaints.
    void layoutStep();
    void applyPairForce(SVizNode &a, SVizNode &b, const SVizConstants &c);
    void zoom(double factor, bool rebuildPairs);

private:
    int nextRandom();
    unsigned m_seed = 12345;
};

void integrateNode(SVizNode &node);
