/*
 * Turns a list of project files into a graph of nodes and include edges and moves the nodes about
 * with a spring-like force model. A build makes the file nodes, scans them for quoted includes,
 * adds a node per directory, and then derives drawing order and include depth. Edges and group
 * numbers are indexes into the shared node list, so files must be complete before the groups are
 * added, and header boxes stay at the end where they can be removed again. Labels have to be
 * measured before the boxes are built, because box sizes come from their members. After that each
 * layout step gathers forces, moves the nodes and recentres the picture.
 */
#include "views/vizgraph.h"

#include "engine/fileops.h"
#include "engine/pathabbrev.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "views/projectdoc.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Comparing path with dir marks group nodes, which get the directory as both, and pair boxes,
// where both are empty.
SVizNode::SVizNode(int index, const QString &path, const QString &dir, bool isMember, double x, double y)
    : index(index), path(path), dir(dir), x(x), y(y), isMember(isMember), isGroup(path == dir)
{
}

QString SVizNode::label() const
{
    // An empty path means a pair box, which shows its header's base name; a directory such as
    // "/src/ui/" is shown as "/src/ui".
    if (isGroup)
        return path.isEmpty() ? baseName : path.chopped(1);
    return path.mid(dir.size());
}

// ---- reading includes ----

namespace {

// One line of a file (without its end): a quoted include name, if any.
bool includeNameOf(const char *p, const char *end, const char *&nameStart, const char *&nameEnd)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p >= end || *p != '#')
        return false;
    ++p;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // The length test comes first so that the comparison cannot run past the end of the line; the
    // text is not null-terminated.
    if (end - p < 7 || !std::equal(p, p + 7, "include"))
        return false;
    p += 7;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // Only an opening quote is accepted here, so angle-bracket includes and directives such as
    // include_next end at this point.
    if (p >= end || *p != '"')
        return false;
    const char *q = static_cast<const char *>(memchr(p + 1, '"', size_t(end - p - 1)));
    if (!q)
        return false;
    nameStart = p + 1;
    nameEnd = q;
    return true;
}

}  // namespace

void readIncludes(const QString &path, QStringList &out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    QString base0;
    getDirectoryPart(path, base0, true);
    int budget = 0;
    // Lines are cut from blocks read in turn; a line longer than a block is
    // taken in block-sized pieces, each counting as a line of the budget.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<char> buffer(kBlock);
    size_t kept = 0;  // bytes of an unfinished line at the buffer's start
    bool done = false, atEnd = false;
    while (!done && !atEnd) {
        const ssize_t got = ::read(fd, buffer.data() + kept, kBlock - kept);
        // An interrupted read is repeated; other read errors are handled like the end of the file,
        // and the lines found so far are kept.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            atEnd = true;
        const size_t filled = kept + size_t(std::max<ssize_t>(got, 0));
        const char *p = buffer.data();
        const char *const stop = buffer.data() + filled;
        while (p < stop) {
            const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(stop - p)));
            // At the end of the file the last line is taken even without a newline. Since the loop
            // stops here only with p past the buffer's start, the remainder is smaller than a
            // block and the next read always has room; a read of zero bytes would look like the
            // end of the file.
            if (!nl && !atEnd && p != buffer.data())
                break;  // the rest waits for the next block
            const char *lineEnd = nl ? nl : stop;
            const char *ns = nullptr, *ne = nullptr;
            if (includeNameOf(p, lineEnd, ns, ne)) {
                QString name = QString::fromUtf8(ns, ne - ns);
                QString base = base0;
                // From "/a/b/", the name "../../x.h" climbs twice and gives "/x.h". When there is
                // no parent to climb to, the folder stays as it is but the "../" is still removed,
                // so the loop ends.
                while (name.size() > 3
                       && (name.startsWith(QLatin1String("../")) || name.startsWith(QLatin1String("..\\")))) {
                    QString parent;
                    if (getParentDir(base, parent))
                        base = parent;
                    name.remove(0, 3);
                }
                out.push_back(base + name);
                budget = 0;
            }
            p = nl ? nl + 1 : stop;
            // The include line itself is counted too: it resets the budget to 0 and this raises it
            // to 1, so 99 further lines without an include end the scan.
            if (++budget >= 100) {
                done = true;
                break;
            }
        }
        kept = size_t(stop - p);
        if (kept && p != buffer.data())
            memmove(buffer.data(), p, kept);
    }
    ::close(fd);
}

// ---- the graph ----

CVizGraph::CVizGraph() = default;
CVizGraph::~CVizGraph() = default;

int CVizGraph::nextRandom()
{
    if (random)
        return random();
    // A linear congruential step; unsigned overflow simply wraps. The result lies in 0 to 32767,
    // and because the seed starts fixed and reset() leaves it alone, a second build continues the
    // sequence instead of repeating it.
    m_seed = m_seed * 1103515245u + 12345u;
    return int((m_seed >> 16) & 0x7FFF);
}

void CVizGraph::reset()
{
    scale = 1.0;
    offsetX = offsetY = 0;
    splitIndex = 0;
    pairStart = -1;
    selection.clear();
    drawOrder.clear();
    nodes.clear();
}

SVizNode *CVizGraph::addNode(int index, const QString &path, const QString &dir, bool isMember, double x, double y)
{
    nodes.push_back(std::make_unique<SVizNode>(index, path, dir, isMember, x, y));
    return nodes.back().get();
}

void CVizGraph::addMemberNodes(const std::vector<SProjectMember> &members, int clientWidth, int clientHeight)
{
    // At least 1, because these are divisors of the remainder below. A pane 800 wide gives w = 640
    // and random x from -320 to 319.
    const int w = std::max(1, clientWidth - 160);
    const int h = std::max(1, clientHeight - 20);
    for (size_t i = 0; i < members.size(); ++i) {
        const SProjectMember &m = members[i];
        // One look at the file: folders get no node, files their time.
        QFileInfo fi(m.fullPath);
        if (m.isDirectory || fi.isDir())
            continue;
        const QString dir = m.fullPath.left(m.fullPath.lastIndexOf(u'/') + 1);
        double x = m.x, y = m.y;
        if (!m.hasPosition) {
            x = nextRandom() % w - w / 2;
            y = nextRandom() % h - h / 2;
        }
        // The index is the place in the member list, not in nodes; the two drift apart as soon as
        // a folder is skipped.
        SVizNode *n = addNode(int(i), m.fullPath, dir, true, x, y);
        if (!fi.exists()) {
            n->missing = true;
        } else {
            n->time = fi.lastModified().toSecsSinceEpoch();
            // Only the low 32 bits are kept, so a file of 4 GiB or more shows its size modulo 4
            // GiB.
            n->size = quint32(quint64(fi.size()) & 0xFFFFFFFFu);
        }
    }
}

void CVizGraph::build(const std::vector<SProjectMember> &members, int clientWidth, int clientHeight, bool withIncludes)
{
    reset();
    addMemberNodes(members, clientWidth, clientHeight);
    // Includes come before grouping: files found through them are appended at the end of the list
    // and still need a directory group, and group nodes must follow the last file.
    if (withIncludes)
        buildIncludeEdges();
    groupByDirectory();
    sortByTime();
    computeLevels();
}

void CVizGraph::buildIncludeEdges()
{
    QHash<QString, int> known;
    for (size_t i = 0; i < nodes.size(); ++i) {
        SVizNode &n = *nodes[i];
        if (n.isGroup)
            continue;
        // The first node with a path wins, so edges to a file listed twice lead to its first
        // entry. The lookup is exact, and paths differing only in case count as two files.
        if (!known.contains(n.path))
            known.insert(n.path, int(i));
        // Member files were measured when their nodes were made.
        if (!n.isMember || n.missing)
            n.size = n.missing ? 0 : getFileSizeLow(n.path);
    }
    // The index the next new node will have. It holds only because the new nodes are appended
    // below in the order they were created and nothing else enters the list in between.
    int count = int(nodes.size());
    std::vector<std::unique_ptr<SVizNode>> added;
    const size_t scanned = nodes.size();
    QStringList includes;
    for (size_t i = 0; i < scanned; ++i) {
        SVizNode &n = *nodes[i];
        if (n.isGroup || n.missing)
            continue;
        // Without an isCppFile callback every existing file is scanned.
        if (isCppFile && !isCppFile(n.path))
            continue;
        includes.clear();
        readIncludes(n.path, includes);
        // Files discovered here are not scanned themselves, so the graph goes one step beyond the
        // members. A file included twice gives two edges.
        for (const QString &inc : includes) {
            const auto it = known.constFind(inc);
            if (it != known.constEnd()) {
                n.edges.push_back(*it);
                continue;
            }
            known.insert(inc, count);
            QString dir;
            const qsizetype slash = inc.lastIndexOf(u'/');
            dir = inc.left(slash + 1);
            added.push_back(std::make_unique<SVizNode>(-1, inc, dir, false, 0, 0));
            n.edges.push_back(count);
            ++count;
        }
    }
    for (auto &a : added)
        nodes.push_back(std::move(a));
}

void CVizGraph::sortByTime()
{
    drawOrder.clear();
    drawOrder.reserve(nodes.size());
    for (auto &n : nodes)
        drawOrder.push_back(n.get());
    // Nodes without a known time, group nodes among them, have time 0 and so come before files
    // with later times and are drawn beneath them. The stable sort keeps list order among equal
    // times.
    std::stable_sort(
        drawOrder.begin(), drawOrder.end(), [](const SVizNode *a, const SVizNode *b) { return a->time < b->time; });
}

bool CVizGraph::allTargetsBelow(const SVizNode &node, int bound) const
{
    // An edge outside the list counts as unresolved, so its node never gets a level instead of
    // reading past the end.
    for (int e : node.edges)
        if (e < 0 || e >= int(nodes.size()) || nodes[size_t(e)]->level >= bound)
            return false;
    return true;
}

void CVizGraph::computeLevels()
{
    int pending = 0;
    for (auto &n : nodes) {
        n->level = n->edges.empty() ? 0 : INT_MAX;
        pending += !n->edges.empty();
    }
    // If a.cpp includes b.h and b.h includes c.h, then c.h has level 0, b.h gets 1 in the first
    // round and a.cpp gets 2 in the second.
    for (int bound = 1; pending > 0; ++bound) {
        const int before = pending;
        // Levels given in this round count only from the next round on, so
        // that a file's level is its longest chain whatever the list order.
        std::vector<SVizNode *> done;
        for (auto &n : nodes)
            if (n->level == INT_MAX && allTargetsBelow(*n, bound))
                done.push_back(n.get());
        for (SVizNode *n : done)
            n->level = bound;
        pending -= int(done.size());
        // A round without progress means that the remaining nodes lie on a cycle or lead to one.
        // Further rounds could not change that, so they keep INT_MAX.
        if (pending == before)
            break;
    }
}

void CVizGraph::measureNodes(const std::function<void(const QString &, bool, int &, int &)> &measure)
{
    for (auto &n : nodes) {
        // Pair boxes have no path; buildPairs works out their size from the members measured here.
        if (n->path.isEmpty())
            continue;
        QString text = n->label();
        if (n->isGroup)
            abbreviatePath(text, 48, true, true);
        int w = 0, h = 0;
        measure(text, n->isGroup, w, h);
        // Sizes are pixels, not graph units: a label of 60 by 14 makes a box of 68 by 18.
        n->width = w + 8;
        n->height = h + 4;
    }
}

namespace {
QString extensionOf(const QString &path)
{
    QString base, ext;
    splitFileName(path, base, ext);
    return ext;
}
QString baseNameOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}
}  // namespace

// Gives each header a box, even one without sources, and then lets sources join by name. Old boxes
// must be removed first, as pairStart is set anew to the end of the list. The boxes enter
// drawOrder only when sortByTime runs afterwards.
void CVizGraph::buildPairs()
{
    // Boxes are collected apart because appending to nodes inside the loop would invalidate its
    // iterators.
    std::vector<std::unique_ptr<SVizNode>> boxes;
    for (auto &n : nodes) {
        if (n->path.isEmpty() || extensionOf(n->path) != QLatin1String("h"))
            continue;
        auto box = std::make_unique<SVizNode>(-1, QString(), QString(), true, n->x, n->y);
        box->members.push_back(n.get());
        box->baseName = baseNameOf(n->path);
        n->pair = box.get();
        boxes.push_back(std::move(box));
    }
    pairStart = int(nodes.size());
    for (auto &b : boxes)
        nodes.push_back(std::move(b));
    for (int i = 0; i < pairStart; ++i) {
        SVizNode &n = *nodes[size_t(i)];
        if (n.path.isEmpty())
            continue;
        const QString ext = extensionOf(n.path);
        if (ext != QLatin1String("cpp") && ext != QLatin1String("c"))
            continue;
        if (SVizNode *box = findPairFor(baseNameOf(n.path))) {
            box->members.push_back(&n);
            n.pair = box;
        }
    }
    for (size_t i = size_t(pairStart); i < nodes.size(); ++i) {
        SVizNode &box = *nodes[i];
        if (!box.path.isEmpty() || box.members.empty())
            continue;
        const int u = box.members.front()->height;
        const int n = int(box.members.size());
        // One height per member, half a height between neighbours and 20 for the margins: two
        // members of height 20 give 40 + 10 + 20 = 70.
        box.height = u * n + (u / 2) * (n - 1) + 20;
        double y = box.members.front()->y;
        int widest = 0;
        for (SVizNode *m : box.members) {
            m->x = box.x;
            m->y = y;
            // Heights are pixels and positions are graph units, hence the division: 30 pixels are
            // 30 units at scale 1 but 15 at scale 2. A changed scale therefore needs the stack
            // laid out again.
            y += (u / 2 + u) / scale;
            widest = std::max(widest, m->width);
        }
        box.width = widest + 20;
        box.y = (box.members.front()->y + box.members.back()->y) / 2;
    }
}

SVizNode *CVizGraph::findPairFor(const QString &name) const
{
    if (pairStart < 0)
        return nullptr;
    // Exact names are tried over all boxes before prefixes; otherwise foobar.cpp could land in the
    // box of foo.h although foobar.h has its own. The prefix pass lets foo_impl.cpp join foo.h,
    // and the first match in list order wins.
    for (size_t i = size_t(pairStart); i < nodes.size(); ++i)
        if (nodes[i]->baseName.compare(name, Qt::CaseInsensitive) == 0)
            return nodes[i].get();
    for (size_t i = size_t(pairStart); i < nodes.size(); ++i)
        if (!nodes[i]->baseName.isEmpty() && name.startsWith(nodes[i]->baseName, Qt::CaseInsensitive))
            return nodes[i].get();
    return nullptr;
}

void CVizGraph::removePairs()
{
    if (pairStart < 0)
        return;
    for (size_t i = size_t(pairStart); i < nodes.size(); ++i)
        for (SVizNode *m : nodes[i]->members)
            m->pair = nullptr;
    // selection and drawOrder hold plain pointers to nodes owned by the list, so the boxes must
    // leave both before they are destroyed below.
    std::erase_if(selection, [this](SVizNode *s) {
        for (size_t i = size_t(pairStart); i < nodes.size(); ++i)
            if (nodes[i].get() == s)
                return true;
        return false;
    });
    std::erase_if(drawOrder, [this](SVizNode *s) {
        for (size_t i = size_t(pairStart); i < nodes.size(); ++i)
            if (nodes[i].get() == s)
                return true;
        return false;
    });
    // The boxes are the tail of the list, so removing them leaves the edge and group indexes of
    // the remaining nodes valid.
    nodes.erase(nodes.begin() + pairStart, nodes.end());
    pairStart = -1;
}

void CVizGraph::groupByDirectory()
{
    // A graph that already has its groups is left alone; reset() sets splitIndex back to 0 and so
    // allows grouping again.
    if (splitIndex > 0)
        return;
    splitIndex = int(nodes.size());
    std::vector<std::unique_ptr<SVizNode>> groups;
    for (size_t i = 0; i < nodes.size(); ++i) {
        SVizNode &n = *nodes[i];
        if (n.isGroup) {
            splitIndex = int(i);
            break;
        }
    }
    // Group nodes go right after the files, before any pair boxes: a graph
    // with pairs is regrouped only after they were removed.
    for (int i = 0; i < splitIndex; ++i) {
        SVizNode &n = *nodes[size_t(i)];
        int found = -1;
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g]->dir.compare(n.dir, Qt::CaseInsensitive) == 0) {
                found = int(g);
                break;
            }
        if (found < 0) {
            // The index the group will have after the insertion: with 5 files in two directories
            // the groups land at 5 and 6. In the group node itself the same field counts files and
            // starts at 1.
            n.group = splitIndex + int(groups.size());
            auto g = std::make_unique<SVizNode>(-1, n.dir, n.dir, true, 0, 0);
            g->group = 1;
            groups.push_back(std::move(g));
        } else {
            n.group = splitIndex + found;
            ++groups[size_t(found)]->group;
        }
    }
    if (pairStart >= splitIndex)
        pairStart += int(groups.size());
    // Inserting behind the files keeps the edges valid, since they point only to files.
    nodes.insert(
        nodes.begin() + splitIndex, std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
}

SVizNode *CVizGraph::findNodeByPath(const QString &path) const
{
    // An exact match anywhere in the list is preferred to one that isSamePath merely considers
    // equal. Pair boxes are passed over because their path is empty.
    for (const auto &n : nodes)
        if (!n->path.isEmpty() && n->path == path)
            return n.get();
    for (const auto &n : nodes)
        if (!n->path.isEmpty() && isSamePath(n->path, path))
            return n.get();
    return nullptr;
}

// ---- layout ----

void integrateNode(SVizNode &n)
{
    double t = n.vx * n.vx / 10;
    if (n.fx > t)
        n.fx -= t;
    else if (n.fx < -t)
        n.fx += t;
    t = n.vy * n.vy;
    if (n.fy > t)
        n.fy -= t;
    else if (n.fy < -t)
        n.fy += t;
    n.vx += n.fx;
    n.vy += n.fy;
    n.vx = std::clamp(0.8 * n.vx, -20.0, 20.0);
    n.vy = std::clamp(0.8 * n.vy, -20.0, 20.0);
    n.x += n.vx;
    n.y += n.vy;
}

// Adds the force between two nodes to both, or to a alone when a file meets a group node. If a is
// a group node, b must be one too, since b.group is then read as a file count.
void CVizGraph::applyPairForce(SVizNode &a, SVizNode &b, const SVizConstants &c)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double d2 = dx * dx + dy * dy;
    double distance, ux, uy;
    // Nodes less than a unit apart have no usable direction, so one is drawn at random; fixing the
    // distance at 1 also keeps the division and the logarithm finite.
    if (d2 < 1) {
        const double theta = (nextRandom() % 1000) * 2 * M_PI / 1000;
        ux = std::cos(theta);
        uy = std::sin(theta);
        d2 = 1;
        distance = 1;
    } else {
        distance = std::sqrt(d2);
        ux = dx / distance;
        uy = dy / distance;
    }
    double rest = 0;
    bool attract = true, repel = true;
    const SVizNode *g = nullptr;
    if (a.isGroup) {
        rest = (std::sqrt(double(a.group)) + std::sqrt(double(b.group))) * 60 + c.dirDist0;
    } else if (b.isGroup) {
        // A file is drawn to its own directory node only from outside: with 10 files the rest
        // length is 100 + 80 = 180. Nearer than that, rest equals the distance, the logarithm is 0
        // and no force acts.
        rest = std::sqrt(double(b.group) * 1000) + 80;
        repel = false;
        attract = a.dir == b.dir;
        if (attract)
            rest = std::min(rest, distance);
    } else {
        if (a.group >= 0 && a.group < int(nodes.size()))
            g = nodes[size_t(a.group)].get();
        rest = std::sqrt(double(g ? g->group : 0)) * 60 + 100;
    }
    // Zero at the rest length, negative when closer, so the spring then pushes. Two files in a
    // group of 4 rest at 2 * 60 + 100 = 220; at 2200 the logarithm is 1, and a spring of 10 pulls
    // with 10 before the repulsion and the division by group size.
    const double attraction = attract && rest > 0 ? std::log10(distance / rest) * c.spring : 0;
    const double repulsion = repel ? c.reflection / d2 : 0;
    double f = attraction - repulsion;
    if (!a.isGroup && !b.isGroup && g && g->group > 0)
        f /= g->group;
    a.fx += ux * f;
    a.fy += uy * f;
    // A group node is not pulled by its files; only other group nodes and boxes move it.
    if (a.isGroup || !b.isGroup) {
        b.fx -= ux * f;
        b.fy -= uy * f;
    }
}

void CVizGraph::layoutStep()
{
    const SVizConstants c = constants ? constants() : SVizConstants();
    const int count = int(nodes.size());
    for (auto &n : nodes)
        n->fx = n->fy = 0;
    const int split = std::clamp(splitIndex, 0, count);
    for (int i = split; i < count; ++i) {
        if (!nodes[size_t(i)]->isGroup)
            continue;
        for (int j = i + 1; j < count; ++j)
            if (nodes[size_t(j)]->isGroup)
                applyPairForce(*nodes[size_t(i)], *nodes[size_t(j)], c);
    }
    for (int i = 0; i < split; ++i) {
        SVizNode &a = *nodes[size_t(i)];
        for (int j = split; j < count; ++j)
            applyPairForce(a, *nodes[size_t(j)], c);
        // Only files of the same directory act on each other; files of different directories are
        // kept apart through their group nodes.
        for (int j = i + 1; j < split; ++j)
            if (nodes[size_t(j)]->group == a.group)
                applyPairForce(a, *nodes[size_t(j)], c);
    }
    if (c.includeForce) {
        for (int i = 0; i < split; ++i) {
            SVizNode &q = *nodes[size_t(i)];
            for (int e : q.edges) {
                if (e < 0 || e >= count)
                    continue;
                SVizNode &t = *nodes[size_t(e)];
                if (t.group != q.group)
                    continue;
                const int m = q.group >= 0 && q.group < count ? nodes[size_t(q.group)]->group : 0;
                // The wanted distance grows with the directory: 10 files give (100 + 80) * 0.5 =
                // 90.
                double d = (std::sqrt(double(m) * 1000) + 80) * 0.5;
                if (q.path.mid(q.path.lastIndexOf(u'/') + 1)
                        .compare(t.path.mid(t.path.lastIndexOf(u'/') + 1), Qt::CaseInsensitive)
                    == 0)
                    d *= 0.5;
                // Pulls the included file towards a place d below its includer, as y grows
                // downwards. The logarithm is 0 at that place and has the same strength on both
                // sides: 99 units off gives 2 or -2, times the spring.
                const double h = t.y - q.y - d;
                const double l = h > 0 ? std::log10(h + 1) : -std::log10(1 - h);
                q.fy += l * c.spring;
                t.fy -= l * c.spring;
                const double dx = t.x - q.x;
                double u = 0;
                // Sideways there is no pull while the two are within d of each other; beyond that
                // it grows from 0 in the same way.
                if (dx > d)
                    u = std::log10(dx + 1 - d);
                else if (-dx > d)
                    u = -std::log10(1 - dx - d);
                q.fx += u * c.spring;
                t.fx -= u * c.spring;
            }
        }
    }
    double sx = 0, sy = 0;
    int free = 0;
    for (auto &n : nodes) {
        // A file in a box does not move by itself; the box is moved and sets its members' places
        // below.
        if (n->pair)
            continue;
        // A dragged node is not moved by forces, yet it still counts in the mean.
        if (!n->dragging)
            integrateNode(*n);
        sx += n->x;
        sy += n->y;
        ++free;
    }
    if (!free)
        return;
    // Shifting everything by the mean keeps the graph centred on (0, 0), so it cannot drift out of
    // the pane.
    const double mx = sx / free, my = sy / free;
    for (auto &n : nodes) {
        if (n->pair)
            continue;
        n->x -= mx;
        n->y -= my;
        if (n->members.empty())
            continue;
        const int o = n->members.front()->height;
        // For two members of height 20 the box is 70 high, so t = 15 and at scale 1 the members
        // sit at 15 above and 15 below the box's centre.
        const int t = n->height / 2 - 20;
        double y = n->y - t / scale;
        for (SVizNode *m : n->members) {
            m->x = n->x;
            m->y = y;
            y += (o + o * 0.5) / scale;
        }
    }
}

void CVizGraph::zoom(double factor, bool rebuildPairs)
{
    // The scale has to change before the pairs are rebuilt, because buildPairs divides its spacing
    // by it. The offsets are scaled too, so that the panned view keeps its place, and are cut to
    // whole pixels.
    scale *= factor;
    offsetX = int(offsetX * factor);
    offsetY = int(offsetY * factor);
    if (rebuildPairs) {
        removePairs();
        buildPairs();
    }
}
