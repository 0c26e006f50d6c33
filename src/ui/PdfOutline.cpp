/*
 * Writes an incremental update that adds a bookmark outline and a document information dictionary
 * to an existing PDF, to be appended after its last byte. readLayout reads the last
 * cross-reference table and its trailer. objectText and collectPages use those offsets to reach
 * the catalogue and walk the page tree, noting each page's height. outlineUpdate then links the
 * flat bookmark list into a tree, writes new objects plus a copy of the catalogue, and closes with
 * a cross-reference section for just those objects and a trailer whose /Prev points at the old
 * table.
 */
#include "ui/PdfOutline.h"

#include "core/LanguageStrings.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace brenzola::report {

namespace {

// What could not be read fills the %1 of the translated text.
Result<QByteArray> unreadable(const QString &what)
{
    return Result<QByteArray>::failure(uiText({"REPORT E ANTEPRIMA", "Pdf Non Completabile"}).arg(what));
}

// The file as far as the update needs it: where each object starts, what the trailer names,
// and where the cross-reference section the update follows begins.
struct Layout {
    // Offsets of the in-use ("n") entries of the last table only; free entries are left out.
    std::map<int, qsizetype> offsets;
    // The trailer's /Size, which is also where the new object numbers begin.
    int size = 0;
    int root = 0;
    int info = 0;
    // The whole "/ID [ … ]" text, copied into the new trailer as it stands.
    QByteArray id;
    qsizetype lastXref = 0;
};

std::optional<int> referenceAfter(const QByteArray &dictionary, const char *key)
{
    // Matches "/Key n g R" and keeps n: "/Root 1 0 R" gives 1.
    const QRegularExpression pattern(QStringLiteral("/%1\\s+(\\d+)\\s+\\d+\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<Layout> readLayout(const QByteArray &pdf)
{
    Layout layout;
    // The last "startxref" belongs to the newest section, including one an earlier update
    // appended.
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return std::nullopt;
    bool ok = false;
    layout.lastXref = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // Only a classic "xref" table is read. An offset pointing anywhere else, such as at a
    // cross-reference stream, is refused.
    if (!ok || layout.lastXref <= 0 || layout.lastXref >= pdf.size() || !pdf.mid(layout.lastXref).startsWith("xref"))
        return std::nullopt;

    // Subsections "first count" and their twenty-byte entries, up to the trailer.
    qsizetype at = layout.lastXref + 4;
    // Only this section is read; sections reached through its own /Prev are not followed.
    const qsizetype trailer = pdf.indexOf("trailer", at);
    if (trailer < 0)
        return std::nullopt;
    const QList<QByteArray> lines = pdf.mid(at, trailer - at).split('\n');
    int number = -1;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        // Two numbers open a subsection: "0 6" makes the next entry object 0.
        if (parts.size() == 2) {
            number = parts.at(0).toInt(&ok);
            if (!ok)
                return std::nullopt;
            continue;
        }
        // An entry has an offset, a generation and "n" or "f". An entry before any subsection
        // header fails the read.
        if (parts.size() != 3 || number < 0)
            return std::nullopt;
        if (parts.at(2) == "n")
            layout.offsets[number] = parts.at(0).toLongLong();
        // Free entries still take a number, so the count stays in step.
        ++number;
    }

    const qsizetype dictionaryEnd = pdf.indexOf("startxref", trailer);
    const QByteArray dictionary = pdf.mid(trailer, dictionaryEnd - trailer);
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(dictionary));
    const std::optional<int> root = referenceAfter(dictionary, "Root");
    if (!size.hasMatch() || !root)
        return std::nullopt;
    layout.size = size.captured(1).toInt();
    layout.root = *root;
    layout.info = referenceAfter(dictionary, "Info").value_or(0);
    const qsizetype id = dictionary.indexOf("/ID");
    if (id >= 0) {
        const qsizetype close = dictionary.indexOf(']', id);
        if (close > id)
            layout.id = dictionary.mid(id, close - id + 1);
    }
    return layout;
}

// The dictionary of object `number`: what stands between "obj" and "endobj".
std::optional<QByteArray> objectText(const QByteArray &pdf, const Layout &layout, int number)
{
    const auto found = layout.offsets.find(number);
    if (found == layout.offsets.end())
        return std::nullopt;
    // Searching from the recorded offset finds the "obj" of this object's own header, such as "5 0
    // obj".
    const qsizetype begin = pdf.indexOf("obj", found->second);
    const qsizetype end = pdf.indexOf("endobj", begin);
    if (begin < 0 || end < 0)
        return std::nullopt;
    return pdf.mid(begin + 3, end - begin - 3).trimmed();
}

std::optional<double> mediaHeight(const QByteArray &dictionary)
{
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(dictionary));
    if (!match.hasMatch())
        return std::nullopt;
    // Upper y minus lower y: [0 0 612 792] gives 792.
    return match.captured(4).toDouble() - match.captured(2).toDouble();
}

struct PageRef {
    int object = 0;
    double height = 0;
};

// The pages in their order, through the page tree, each with its height.
bool collectPages(const QByteArray &pdf, const Layout &layout, int node, std::optional<double> inherited,
                  std::vector<PageRef> &pages, int depth = 0)
{
    const std::optional<QByteArray> dictionary = objectText(pdf, layout, node);
    // Beyond 32 levels the walk fails, which also ends a tree that points back at itself.
    if (!dictionary || depth > 32)
        return false;
    // A node's MediaBox passes down to every kid without its own.
    const std::optional<double> height = mediaHeight(*dictionary) ? mediaHeight(*dictionary) : inherited;
    if (!dictionary->contains("/Kids")) {
        // A node without /Kids counts as a page; with no MediaBox on it or above, its height is
        // 842.
        pages.push_back({node, height.value_or(842)});
        return true;
    }
    const qsizetype open = dictionary->indexOf('[', dictionary->indexOf("/Kids"));
    const qsizetype close = dictionary->indexOf(']', open);
    if (open < 0 || close < 0)
        return false;
    static const QRegularExpression reference(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
    // Kids are taken in written order, which is page order; one unreadable kid fails the whole
    // walk.
    auto kids = reference.globalMatch(QString::fromLatin1(dictionary->mid(open + 1, close - open - 1)));
    while (kids.hasNext()) {
        if (!collectPages(pdf, layout, kids.next().captured(1).toInt(), height, pages, depth + 1))
            return false;
    }
    return true;
}

// A text string as PDF readers take any script: UTF-16, big-endian, with its byte-order mark.
QByteArray textString(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray dateString(const QDateTime &when)
{
    // offsetFromUtc counts seconds: 7200 becomes 120 minutes, written +02'00'.
    const int offset = when.offsetFromUtc() / 60;
    QByteArray text = "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        return text + "Z)";
    text += offset > 0 ? '+' : '-';
    const int minutes = std::abs(offset);
    text += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' + QByteArray::number(minutes % 60).rightJustified(2, '0')
        + "')";
    return text;
}

// One bookmark's place in the tree; children keep the list's order.
struct OutlineNode {
    int parent = -1; // index into the nodes, -1 for the outline's root
    std::vector<int> children;
};

} // namespace

Result<QByteArray> outlineUpdate(const QByteArray &pdf, const DocumentInfo &info, const QList<OutlineEntry> &outline)
{
    const std::optional<Layout> layout = readLayout(pdf);
    if (!layout)
        return unreadable(uiText({"REPORT E ANTEPRIMA", "Riferimenti Illeggibili"}));
    const std::optional<QByteArray> catalogue = objectText(pdf, *layout, layout->root);
    const std::optional<int> pageRoot = catalogue ? referenceAfter(*catalogue, "Pages") : std::nullopt;
    std::vector<PageRef> pages;
    // The catalogue's closing ">>" is cut off below to add keys, so it must be a plain dictionary.
    // At least one page is needed for the destinations to point at.
    if (!catalogue || !catalogue->startsWith("<<") || !catalogue->endsWith(">>") || !pageRoot
        || !collectPages(pdf, *layout, *pageRoot, std::nullopt, pages) || pages.empty())
        return unreadable(uiText({"REPORT E ANTEPRIMA", "Pagine Illeggibili"}));

    // Each bookmark hangs from the nearest one before it that stands higher; a jump of more
    // than one level down hangs from that one all the same.
    std::vector<OutlineNode> nodes(std::size_t(outline.size()));
    std::vector<int> topLevel;
    std::vector<std::pair<int, int>> path; // (depth, node) of the bookmarks still open above
    for (int n = 0; n < int(outline.size()); ++n) {
        const int depth = std::max(0, outline.at(n).depth);
        // Popping every open bookmark at this depth or deeper leaves the nearest higher one on
        // top. Depths 0, 2, 1 put both later entries under the first, as siblings.
        while (!path.empty() && path.back().first >= depth)
            path.pop_back();
        if (path.empty()) {
            topLevel.push_back(n);
        } else {
            nodes[std::size_t(n)].parent = path.back().second;
            nodes[std::size_t(path.back().second)].children.push_back(n);
        }
        path.emplace_back(depth, n);
    }

    // New objects after the file's own: the outline's root, then one per bookmark.
    const int outlineRoot = layout->size;
    const auto objectOf = [outlineRoot](int node) { return outlineRoot + 1 + node; };
    const int infoObject = layout->info > 0 ? layout->info : outlineRoot + 1 + int(nodes.size());
    // With /Size 10 and three bookmarks, the outline is 10, the bookmarks are 11 to 13, a new Info
    // is 14 and /Size becomes 15.
    const int size = std::max(layout->size, infoObject + 1);

    QByteArray update = "\n";
    std::map<int, qsizetype> written;
    const auto object = [&](int number, const QByteArray &body) {
        // Offsets count from the start of pdf, so they hold only when the update is appended right
        // after it. The leading "\n" puts the first object on its own line.
        written[number] = pdf.size() + update.size();
        update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto reference = [](int number) { return QByteArray::number(number) + " 0 R"; };

    if (!nodes.empty()) {
        // The root's /Count is the number of top-level entries, since every bookmark with children
        // is closed.
        object(outlineRoot, "<<\n/Type /Outlines\n/First " + reference(objectOf(topLevel.front())) + "\n/Last "
                                + reference(objectOf(topLevel.back())) + "\n/Count "
                                + QByteArray::number(qsizetype(topLevel.size())) + "\n>>");
        for (int n = 0; n < int(nodes.size()); ++n) {
            const OutlineNode &node = nodes[std::size_t(n)];
            const OutlineEntry &entry = outline.at(n);
            const std::vector<int> &siblings = node.parent < 0 ? topLevel : nodes[std::size_t(node.parent)].children;
            const auto at = std::find(siblings.begin(), siblings.end(), n) - siblings.begin();
            // Pages count from 1 and are clamped: 0 points at the first page, and a number past
            // the end points at the last.
            const PageRef &page = pages[std::size_t(std::clamp(entry.page, 1, int(pages.size())) - 1)];
            // entry.top is measured down from the top edge, while PDF y counts up from the bottom:
            // on a page 792 high, 100 gives 692.
            const double top = std::clamp(page.height - entry.top, 0.0, page.height);
            QByteArray body = "<<\n/Title " + textString(entry.title) + "\n/Parent "
                + reference(node.parent < 0 ? outlineRoot : objectOf(node.parent));
            if (at > 0)
                body += "\n/Prev " + reference(objectOf(siblings[std::size_t(at - 1)]));
            if (std::size_t(at + 1) < siblings.size())
                body += "\n/Next " + reference(objectOf(siblings[std::size_t(at + 1)]));
            if (!node.children.empty()) {
                // Closed: a long list opens on its top levels only.
                body += "\n/First " + reference(objectOf(node.children.front())) + "\n/Last "
                    + reference(objectOf(node.children.back())) + "\n/Count -"
                    + QByteArray::number(qsizetype(node.children.size()));
            }
            // Left 0 and a null zoom: the reader keeps its zoom and brings that height to the top.
            body += "\n/Dest [" + reference(page.object) + " /XYZ 0 " + QByteArray::number(top, 'f', 2) + " null]\n>>";
            object(objectOf(n), body);
        }
        // The catalogue is written again under its own number; the update's newer offset makes
        // readers take this copy.
        QByteArray withOutline = catalogue->chopped(2).trimmed();
        withOutline += "\n/Outlines " + reference(outlineRoot) + "\n/PageMode /UseOutlines\n>>";
        object(layout->root, withOutline);
    }

    // Info is written even without bookmarks; ModDate repeats the creation time.
    QByteArray infoBody = "<<\n/Title " + textString(info.title);
    if (!info.author.isEmpty())
        infoBody += "\n/Author " + textString(info.author);
    infoBody += "\n/Creator " + textString(info.creator) + "\n/Producer " + textString(QStringLiteral("Qt " QT_VERSION_STR));
    if (info.created.isValid())
        infoBody += "\n/CreationDate " + dateString(info.created) + "\n/ModDate " + dateString(info.created);
    object(infoObject, infoBody + "\n>>");

    // The cross-reference section of what changed, in runs of consecutive numbers.
    const qsizetype xref = pdf.size() + update.size();
    update += "xref\n";
    for (auto run = written.begin(); run != written.end();) {
        auto end = run;
        int expected = run->first;
        // Consecutive numbers share a subsection: written 5, 10, 11, 12 gives "5 1" then "10 3".
        while (end != written.end() && end->first == expected) {
            ++end;
            ++expected;
        }
        update += QByteArray::number(run->first) + ' ' + QByteArray::number(expected - run->first) + '\n';
        for (; run != end; ++run)
            update += QByteArray::number(run->second).rightJustified(10, '0') + " 00000 n \n";
    }
    // /Prev points back at the old table, where readers still find every object the update leaves
    // alone.
    update += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n/Root " + reference(layout->root) + "\n/Info "
        + reference(infoObject) + "\n/Prev " + QByteArray::number(layout->lastXref);
    // The file's /ID goes on unchanged.
    if (!layout->id.isEmpty())
        update += '\n' + layout->id;
    update += "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return update;
}

} // namespace brenzola::report
