#include "api/demo/demo_pdf.h"

#include "api/app_version.h"
#include "api/demo/demo_pdf_font.h"
#include "l10n/tr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

namespace orv {

namespace {

// The glyph a character is printed with: its own, a hyphen for a minus sign the face might lack, a
// space for anything the face has no glyph for.
quint16 pdfGlyphOf(const PdfFont &font, char32_t c)
{
    if (c < 0x20)
        c = u' ';
    if (const quint16 g = font.glyph(c))
        return g;
    if (c == 0x2212)
        return font.glyph(u'-');
    return font.glyph(u' ');
}

const PdfFont &pdfPageFont()
{
    const PdfFont &font = PdfFont::document();
    if (!font.ok())
        throw std::runtime_error("the document type face is not in the program's resources");
    return font;
}

QByteArray pdfHex16(quint32 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// "ABCDEF+": the subset's tag, from the glyphs it holds, so the same page gives the same bytes.
QByteArray pdfSubsetTag(const std::set<quint16> &glyphs)
{
    quint32 h = 2166136261u;
    for (const quint16 g : glyphs) {
        h = (h ^ (g & 0xFF)) * 16777619u;
        h = (h ^ (g >> 8)) * 16777619u;
    }
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag.append(char('A' + h % 26));
        h /= 26;
    }
    return tag + '+';
}

// The character each glyph reads back as: of several characters drawn alike (a space and a no-break
// space), the lowest.
QByteArray pdfToUnicode(const std::map<quint16, char32_t> &chars)
{
    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    auto it = chars.begin();
    while (it != chars.end()) {
        QByteArray block;
        int n = 0;
        for (; it != chars.end() && n < 100; ++it, ++n) {
            const QString text = QString::fromUcs4(&it->second, 1);
            QByteArray utf16;
            for (const QChar unit : text)
                utf16 += pdfHex16(unit.unicode());
            block += '<' + pdfHex16(it->first) + "> <" + utf16 + ">\n";
        }
        cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

QByteArray pdfHexLines(const QByteArray &bytes)
{
    const QByteArray hex = bytes.toHex().toUpper();
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + '\n';
    return out + '>';
}

// A text string of the information dictionary: UTF-16 with its byte order mark, hex-coded, so any
// letter of the three languages reads back.
QByteArray pdfInfoText(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar unit : text)
        out += pdfHex16(unit.unicode());
    return out + '>';
}

// "D:20261216143005+05'00'": a date as the information dictionary holds it, with its offset.
QByteArray pdfInfoDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    const int size = std::abs(offset);
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+') +
           QByteArray::number(size / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(size % 60).rightJustified(2, '0') + "')";
}

QByteArray pdfStreamObject(const QByteArray &dict, const QByteArray &data)
{
    return "<< /Length " + QByteArray::number(data.size()) + dict + " >>\nstream\n" + data + "endstream";
}

} // namespace

namespace {

bool pdfHoldsDigit(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// A word of signs alone ("№", "+", "#"): it belongs to the number after it.
bool pdfSignOnly(const QString &word)
{
    return !word.isEmpty() && word.size() <= 2 &&
           std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

QByteArray pdfText(const QString &text)
{
    const PdfFont &font = pdfPageFont();
    QByteArray out("<");
    for (const char32_t c : text.toUcs4())
        out += pdfHex16(pdfGlyphOf(font, c));
    return out + '>';
}

double pdfTextWidth(const QString &text, double size)
{
    const PdfFont &font = pdfPageFont();
    double units = 0;
    for (const char32_t c : text.toUcs4())
        units += font.width(pdfGlyphOf(font, c));
    return units * size / 1000.0;
}

QList<PdfRun> pdfRuns(const QString &paragraph)
{
    QList<PdfRun> out;
    for (const QString &word : paragraph.split(u' ')) {
        const bool digit = pdfHoldsDigit(word);
        if (digit && !out.isEmpty() && (out.back().number || pdfSignOnly(out.back().text))) {
            out.back().text += u' ' + word;
            out.back().number = true;
            continue;
        }
        out.append({word, digit});
    }
    return out;
}

namespace {

QByteArray pdfNum(double v)
{
    QByteArray n = QByteArray::number(v, 'f', 2);
    while (n.endsWith('0'))
        n.chop(1);
    if (n.endsWith('.'))
        n.chop(1);
    return n == "-0" ? QByteArray("0") : n;
}

// The sizes and steps of the page, in points.
constexpr double kPdfTitleSize = 14;
constexpr double kPdfRunningSize = 8;
constexpr double kPdfFooterSize = 8;
constexpr double kPdfFooterY = 34;
constexpr double kPdfTableSize = 8;
constexpr double kPdfCellPad = 3;
constexpr double kPdfRowPad = 2.5;

double pdfLeading(double size)
{
    return size * 1.32;
}

} // namespace

PdfDocument::PdfDocument(QString title, PdfPaper paper)
    : m_title(std::move(title))
    , m_width(paper == PdfPaper::Landscape ? 842 : 595)
    , m_height(paper == PdfPaper::Landscape ? 595 : 842)
{
    newPage();
    // The first page opens with the title, wrapped like any text when it is long.
    for (const QString &line : wrap(m_title, kPdfTitleSize, textWidth())) {
        m_y -= kPdfTitleSize;
        put(kMargin, m_y, kPdfTitleSize, line);
        m_y -= kPdfTitleSize * 0.45;
    }
    m_y -= 10;
}

void PdfDocument::newPage()
{
    m_pages.push_back(Page{});
    m_y = m_height - kMargin;
    if (m_pages.size() > 1) {
        // Later pages name the document they belong to, above the text area.
        const QString running = wrap(m_title, kPdfRunningSize, textWidth()).value(0);
        put(kMargin, m_height - kMargin + 14, kPdfRunningSize, running, true);
    }
}

void PdfDocument::ensure(double height)
{
    if (m_y - height < kBottom && m_y < m_height - kMargin - 1)
        newPage();
}

void PdfDocument::put(double x, double y, double size, const QString &text, bool muted)
{
    if (text.isEmpty())
        return;
    m_texts.append(text);
    QByteArray &s = m_pages.back().stream;
    s += "BT ";
    if (muted)
        s += "0.4 g ";
    s += "/F1 " + pdfNum(size) + " Tf " + pdfNum(x) + ' ' + pdfNum(y) + " Td " + pdfText(text) + " Tj ET\n";
}

QStringList PdfDocument::wrap(const QString &text, double size, double width) const
{
    // Widths add up (the face is set without kerning), so each run is measured once and a line is the
    // sum of its runs and the spaces between them.
    const double space = pdfTextWidth(QStringLiteral(" "), size);
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        double lineWidth = 0;
        const auto place = [&](const QString &word, double wordWidth) {
            const double tried = line.isEmpty() ? wordWidth : lineWidth + space + wordWidth;
            if (tried <= width) {
                line = line.isEmpty() ? word : line + u' ' + word;
                lineWidth = tried;
                return;
            }
            if (!line.isEmpty())
                out.append(line);
            // A word wider than the whole width is broken where it reaches the edge.
            QString rest = word;
            double restWidth = wordWidth;
            while (restWidth > width && rest.size() > 1) {
                int cut = 1;
                double cutWidth = pdfTextWidth(rest.left(1), size);
                while (cut < rest.size()) {
                    const double next = cutWidth + pdfTextWidth(rest.mid(cut, 1), size);
                    if (next > width)
                        break;
                    cutWidth = next;
                    ++cut;
                }
                out.append(rest.left(cut));
                rest = rest.mid(cut);
                restWidth -= cutWidth;
            }
            line = rest;
            lineWidth = restWidth;
        };
        for (const PdfRun &run : pdfRuns(paragraph)) {
            const double runWidth = pdfTextWidth(run.text, size);
            // A number, a phone or a code stays on one line; only one wider than the whole width (a
            // run of figures no column or page holds) gives way, at its spaces first.
            if (!run.number || runWidth <= width) {
                place(run.text, runWidth);
                continue;
            }
            for (const QString &word : run.text.split(u' '))
                place(word, pdfTextWidth(word, size));
        }
        out.append(line);
    }
    return out;
}

PdfDocument &PdfDocument::text(const QString &text, double size)
{
    // A paragraph stands on one page: a sentence is never read across a page break (one longer than
    // a page goes on where it must).
    const QStringList lines = wrap(text, size, textWidth());
    ensure(double(lines.size()) * pdfLeading(size));
    for (const QString &line : lines) {
        ensure(pdfLeading(size));
        m_y -= pdfLeading(size);
        put(kMargin, m_y + (pdfLeading(size) - size) / 2, size, line);
    }
    return *this;
}

PdfDocument &PdfDocument::note(const QString &text)
{
    constexpr double size = 8;
    const QStringList lines = wrap(text, size, textWidth());
    ensure(double(lines.size()) * pdfLeading(size));
    for (const QString &line : lines) {
        ensure(pdfLeading(size));
        m_y -= pdfLeading(size);
        put(kMargin, m_y + (pdfLeading(size) - size) / 2, size, line, true);
    }
    return *this;
}

PdfDocument &PdfDocument::heading(const QString &text)
{
    constexpr double size = 11;
    // A heading never stands alone at the foot of a page.
    ensure(pdfLeading(size) + 8 + 3 * pdfLeading(kPdfTableSize));
    m_y -= 8;
    for (const QString &line : wrap(text, size, textWidth())) {
        m_y -= pdfLeading(size);
        put(kMargin, m_y + (pdfLeading(size) - size) / 2, size, line);
    }
    m_y -= 2;
    return *this;
}

PdfDocument &PdfDocument::fields(const QList<std::pair<QString, QString>> &pairs)
{
    constexpr double size = 9.5;
    double labels = 0;
    for (const auto &[label, value] : pairs)
        labels = std::max(labels, pdfTextWidth(label, size));
    labels = std::min(labels + 10, textWidth() * 0.45);
    for (const auto &[label, value] : pairs) {
        const QStringList left = wrap(label, size, labels - 10);
        const QStringList right = wrap(value, size, textWidth() - labels);
        const qsizetype lines = std::max(left.size(), right.size());
        ensure(lines * pdfLeading(size));
        for (qsizetype i = 0; i < lines; ++i) {
            m_y -= pdfLeading(size);
            const double base = m_y + (pdfLeading(size) - size) / 2;
            put(kMargin, base, size, left.value(i), true);
            put(kMargin + labels, base, size, right.value(i));
        }
    }
    return *this;
}

PdfDocument &PdfDocument::columns(const QList<QStringList> &blocks)
{
    if (blocks.isEmpty())
        return *this;
    constexpr double size = 9;
    constexpr double gap = 18;
    const double width = (textWidth() - gap * double(blocks.size() - 1)) / double(blocks.size());
    QList<QStringList> laid;
    qsizetype lines = 0;
    for (const QStringList &block : blocks) {
        QStringList out;
        for (const QString &line : block)
            out += wrap(line, size, width);
        lines = std::max(lines, out.size());
        laid.append(out);
    }
    ensure(double(lines) * pdfLeading(size));
    const double top = m_y;
    for (qsizetype b = 0; b < laid.size(); ++b) {
        const double x = kMargin + double(b) * (width + gap);
        for (qsizetype i = 0; i < laid[b].size(); ++i) {
            const double y = top - double(i + 1) * pdfLeading(size) + (pdfLeading(size) - size) / 2;
            // Each block's first line names the side.
            put(x, y, size, laid[b][i], i > 0);
        }
    }
    m_y = top - double(lines) * pdfLeading(size);
    return *this;
}

namespace {

// A cell of a row as laid out: its column, where it starts and the width it takes.
struct PdfCellPlace
{
    qsizetype column = 0;
    double x = 0;
    double width = 0;
};

QList<PdfCellPlace> pdfCellPlaces(const QList<double> &widths, const PdfRow &row, double left)
{
    QList<PdfCellPlace> out;
    double x = left;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        double width = widths[c];
        const qsizetype spanned = std::max<qsizetype>(row.spans.value(c, 1), 1);
        for (qsizetype more = 1; more < spanned && c + more < widths.size(); ++more)
            width += widths[c + more];
        out.append({c, x, width});
        x += width;
        c += spanned - 1;
    }
    return out;
}

} // namespace

double PdfDocument::tableRowHeight(const QList<PdfColumn> &columns, const QList<double> &widths,
                                   const PdfRow &row, double size) const
{
    qsizetype lines = 1;
    for (const PdfCellPlace &cell : pdfCellPlaces(widths, row, kMargin))
        lines =
            std::max(lines, wrap(row.cells.value(cell.column), size, cell.width - 2 * kPdfCellPad).size());
    return double(lines) * pdfLeading(size) + 2 * kPdfRowPad;
}

void PdfDocument::tableRow(const QList<PdfColumn> &columns, const QList<double> &widths, const PdfRow &row,
                           double size)
{
    const double height = tableRowHeight(columns, widths, row, size);
    if (row.strong)
        m_pages.back().stream += "0.93 g " + pdfNum(kMargin) + ' ' + pdfNum(m_y - height) + ' ' +
                                 pdfNum(textWidth()) + ' ' + pdfNum(height) + " re f 0 g\n";
    const QList<PdfCellPlace> cells = pdfCellPlaces(widths, row, kMargin);
    for (const PdfCellPlace &cell : cells) {
        const QStringList lines = wrap(row.cells.value(cell.column), size, cell.width - 2 * kPdfCellPad);
        const bool right = columns[cell.column].right && row.spans.value(cell.column, 1) <= 1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double y =
                m_y - kPdfRowPad - double(i + 1) * pdfLeading(size) + (pdfLeading(size) - size) / 2 + 1;
            const double left = right ? cell.x + cell.width - kPdfCellPad - pdfTextWidth(lines[i], size)
                                      : cell.x + kPdfCellPad;
            put(left, y, size, lines[i]);
        }
    }
    // The grid: a rule under the row and one between its cells.
    QByteArray &s = m_pages.back().stream;
    s += "0.75 G 0.4 w " + pdfNum(kMargin) + ' ' + pdfNum(m_y - height) + " m " +
         pdfNum(kMargin + textWidth()) + ' ' + pdfNum(m_y - height) + " l S";
    for (qsizetype i = 1; i < cells.size(); ++i)
        s += ' ' + pdfNum(cells[i].x) + ' ' + pdfNum(m_y) + " m " + pdfNum(cells[i].x) + ' ' +
             pdfNum(m_y - height) + " l S";
    s += " 0 G\n";
    m_y -= height;
}

namespace {

bool pdfNoBreak(const PdfColumn &c)
{
    return c.right || c.rigid;
}

double pdfLongestLine(const QString &text, double size)
{
    double widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, pdfTextWidth(line, size));
    return widest;
}

// The widest word of a text that may break between characters (a name, a word): no digit in it.
double pdfLongestWord(const QString &text, double size)
{
    double widest = 0;
    for (const QString &line : text.split(u'\n'))
        for (const PdfRun &run : pdfRuns(line))
            if (!run.number)
                widest = std::max(widest, pdfTextWidth(run.text, size));
    return widest;
}

// The widest run of a text that never breaks: a number, a phone, a code with what belongs to it.
double pdfLongestRun(const QString &text, double size)
{
    double widest = 0;
    for (const QString &line : text.split(u'\n'))
        for (const PdfRun &run : pdfRuns(line))
            if (run.number)
                widest = std::max(widest, pdfTextWidth(run.text, size));
    return widest;
}

// The type sizes a table may take, largest first: smaller type comes before any value that must not
// break would. Below the last a table is no longer read: it is split into parts instead.
constexpr std::array<double, 5> kPdfTableSizes{8, 7.5, 7, 6.5, 6};

// What each column of a table needs at a type size: its widest line (`natural`, with a heading on one
// line) and what it cannot do without (`minimum`: an unbreakable value whole, a number inside a text
// whole, a text's longest word up to a cap, a heading's longest word), both with the cell padding.
struct PdfColumnNeeds
{
    QList<double> natural;
    QList<double> minimum;
};

// What a table's texts measure at a type size of one point: each column's widest line, longest word
// and longest number run, apart for the heading, every cell once. A width at any size is this times
// the size.
struct PdfTableMeasure
{
    QList<double> headLine;
    QList<double> headWord;
    QList<double> cellLine;
    QList<double> cellWord; // the longest word of a text cell; of an unbreakable one, its widest line
    QList<double> cellRun;  // the widest number, phone or code inside a text cell
};

PdfTableMeasure pdfMeasure(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows)
{
    const qsizetype n = columns.size();
    PdfTableMeasure m{QList<double>(n, 0), QList<double>(n, 0), QList<double>(n, 0), QList<double>(n, 0),
                      QList<double>(n, 0)};
    for (qsizetype c = 0; c < n; ++c) {
        m.headLine[c] = pdfLongestLine(columns[c].heading, 1);
        m.headWord[c] = std::max(pdfLongestWord(columns[c].heading, 1), pdfLongestRun(columns[c].heading, 1));
    }
    for (const PdfRow &row : rows) {
        for (qsizetype c = 0; c < n; ++c) {
            if (row.spans.value(c, 1) > 1) {
                c += row.spans.value(c, 1) - 1;
                continue;
            }
            const QString text = row.cells.value(c);
            if (text.isEmpty())
                continue;
            const double line = pdfLongestLine(text, 1);
            m.cellLine[c] = std::max(m.cellLine[c], line);
            if (pdfNoBreak(columns[c])) {
                m.cellWord[c] = std::max(m.cellWord[c], line);
            } else {
                m.cellWord[c] = std::max(m.cellWord[c], pdfLongestWord(text, 1));
                m.cellRun[c] = std::max(m.cellRun[c], pdfLongestRun(text, 1));
            }
        }
    }
    return m;
}

PdfColumnNeeds pdfColumnNeeds(const QList<PdfColumn> &columns, const PdfTableMeasure &m, double size)
{
    const qsizetype n = columns.size();
    PdfColumnNeeds needs{QList<double>(n, 0), QList<double>(n, 0)};
    const double wordCap = 11 * size;
    for (qsizetype c = 0; c < n; ++c) {
        const bool rigid = pdfNoBreak(columns[c]);
        double natural = std::max(m.headLine[c], m.cellLine[c]) * size;
        // A word of a text may break when it is very long; a number inside it never does.
        double minimum = std::max({m.headWord[c] * size,
                                   rigid ? m.cellWord[c] * size : std::min(m.cellWord[c] * size, wordCap),
                                   m.cellRun[c] * size});
        // A hair more than the text, so that rounding never wraps a value that fits exactly.
        minimum += 2 * kPdfCellPad + 0.05;
        natural += 2 * kPdfCellPad + 0.05;
        needs.minimum[c] = minimum;
        // An unbreakable column grows no wider than its heading on one line.
        needs.natural[c] = std::max(natural, minimum);
    }
    return needs;
}

// The widths of a table's columns at a type size, or none when its unbreakable values do not fit.
// Every column first gets what it cannot do without, then the columns grow towards their longest line
// (a heading on one line included), and what is left goes by share.
std::optional<QList<double>> pdfFitWidths(const QList<PdfColumn> &columns, const PdfTableMeasure &measure,
                                          double width, double size)
{
    const qsizetype n = columns.size();
    const PdfColumnNeeds needs = pdfColumnNeeds(columns, measure, size);
    const QList<double> &natural = needs.natural;
    const QList<double> &minimum = needs.minimum;
    double needed = 0;
    for (qsizetype c = 0; c < n; ++c)
        needed += minimum[c];
    if (needed > width)
        return std::nullopt;
    QList<double> widths = minimum;
    double left = width - needed;
    double shortfall = 0;
    for (qsizetype c = 0; c < n; ++c)
        shortfall += natural[c] - minimum[c];
    if (shortfall > 0) {
        const double grow = std::min(left, shortfall);
        for (qsizetype c = 0; c < n; ++c)
            widths[c] += grow * (natural[c] - minimum[c]) / shortfall;
        left -= grow;
    }
    // The rest spreads over the texts by share (over every column when there is no text).
    double shares = 0;
    bool anyText = false;
    for (const PdfColumn &c : columns)
        anyText = anyText || !pdfNoBreak(c);
    for (const PdfColumn &c : columns)
        if (!anyText || !pdfNoBreak(c))
            shares += std::max(c.share, 0.01);
    for (qsizetype c = 0; c < n && shares > 0; ++c)
        if (!anyText || !pdfNoBreak(columns[c]))
            widths[c] += left * std::max(columns[c].share, 0.01) / shares;
    return widths;
}

// The largest type size at which a table fits a width, with its widths; none when none does.
std::optional<std::pair<double, QList<double>>> pdfFit(const QList<PdfColumn> &columns,
                                                       const std::vector<PdfRow> &rows, double width)
{
    const PdfTableMeasure measure = pdfMeasure(columns, rows);
    for (const double size : kPdfTableSizes)
        if (std::optional<QList<double>> widths = pdfFitWidths(columns, measure, width, size))
            return std::pair{size, std::move(*widths)};
    return std::nullopt;
}

// The column that names a row: the one marked, else the first.
qsizetype pdfKeyColumn(const QList<PdfColumn> &columns)
{
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (columns[c].key)
            return c;
    return 0;
}

// A part of a table: the columns it shows (the key column first), and its rows cut to them. A cell
// spanning columns keeps the span over those of them the part shows, and its text stands in the first
// of them.
struct PdfTablePart
{
    QList<PdfColumn> columns;
    std::vector<PdfRow> rows;
};

PdfTablePart pdfPartOf(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows,
                       const QList<qsizetype> &shown)
{
    PdfTablePart part;
    for (const qsizetype c : shown)
        part.columns.append(columns[c]);
    for (const PdfRow &row : rows) {
        // Which cell of the whole row covers each column.
        QList<qsizetype> coveredBy(columns.size(), -1);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const qsizetype span = std::max<qsizetype>(row.spans.value(c, 1), 1);
            for (qsizetype k = 0; k < span && c + k < columns.size(); ++k)
                coveredBy[c + k] = c;
            c += span - 1;
        }
        PdfRow out{{}, row.strong, {}};
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const qsizetype cell = coveredBy[shown[i]];
            qsizetype span = 1;
            while (i + span < shown.size() && shown[i + span] == shown[i] + span &&
                   coveredBy[shown[i + span]] == cell)
                ++span;
            out.cells.append(row.cells.value(cell));
            out.spans.append(int(span));
            for (qsizetype k = 1; k < span; ++k) {
                out.cells.append(QString());
                out.spans.append(1);
            }
            i += span - 1;
        }
        part.rows.push_back(std::move(out));
    }
    return part;
}

// The parts of a table too wide for a width even in the smallest type: whole columns after the key
// column, as many to a part as fit, at the largest size that needs the fewest parts.
std::vector<std::pair<double, QList<qsizetype>>> pdfSplit(const QList<PdfColumn> &columns,
                                                          const std::vector<PdfRow> &rows, double width)
{
    const PdfTableMeasure measure = pdfMeasure(columns, rows);
    const qsizetype key = pdfKeyColumn(columns);
    std::vector<std::pair<double, QList<qsizetype>>> best;
    for (const double size : kPdfTableSizes) {
        const PdfColumnNeeds needs = pdfColumnNeeds(columns, measure, size);
        std::vector<std::pair<double, QList<qsizetype>>> parts;
        QList<qsizetype> current{key};
        double used = needs.minimum[key];
        bool fits = true;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c == key)
                continue;
            if (used + needs.minimum[c] > width && current.size() > 1) {
                parts.push_back({size, current});
                current = {key};
                used = needs.minimum[key];
            }
            if (used + needs.minimum[c] > width)
                fits = false;
            current.append(c);
            used += needs.minimum[c];
        }
        parts.push_back({size, current});
        // A column wider than the page even alone with the key column: the smallest type, as it is.
        if (!fits) {
            if (best.empty() && size == kPdfTableSizes.back())
                best = std::move(parts);
            continue;
        }
        if (best.empty() || parts.size() < best.size())
            best = std::move(parts);
    }
    return best;
}

} // namespace

std::optional<double> PdfDocument::tableTypeSize(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows,
                                                 double width)
{
    if (const auto fit = pdfFit(columns, rows, width))
        return fit->first;
    return std::nullopt;
}

double PdfDocument::tableNaturalWidth(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows,
                                      double size)
{
    double width = 0;
    for (const double w : pdfColumnNeeds(columns, pdfMeasure(columns, rows), size).natural)
        width += w;
    return width;
}

double PdfDocument::textWidthOf(PdfPaper paper)
{
    return (paper == PdfPaper::Landscape ? 842 : 595) - 2 * kMargin;
}

PdfDocument::Mark PdfDocument::mark() const
{
    return Mark{m_pages.size(), m_pages.back().stream.size(), m_texts.size(), m_y};
}

void PdfDocument::rollBack(const Mark &to)
{
    m_pages.resize(to.pages);
    m_pages.back().stream.truncate(to.stream);
    m_texts.resize(to.texts);
    m_y = to.y;
}

PdfDocument &PdfDocument::table(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows)
{
    if (columns.isEmpty())
        return *this;
    if (const auto fit = pdfFit(columns, rows, textWidth())) {
        tablePart(columns, rows, fit->first, fit->second);
        return *this;
    }
    // Wider than the page even in the smallest type: the columns go over parts of their own, each
    // beginning a page, the key column repeated, so no value is ever broken to make it fit.
    const auto parts = pdfSplit(columns, rows, textWidth());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PdfTablePart part = pdfPartOf(columns, rows, parts[i].second);
        if (i > 0)
            newPage();
        const auto fit = pdfFit(part.columns, part.rows, textWidth());
        if (fit) {
            tablePart(part.columns, part.rows, fit->first, fit->second);
            continue;
        }
        // Only a single column wider than the page comes here: it takes the page's width.
        QList<double> widths;
        for (qsizetype c = 0; c < part.columns.size(); ++c)
            widths.append(textWidth() / double(part.columns.size()));
        tablePart(part.columns, part.rows, kPdfTableSizes.back(), widths);
    }
    return *this;
}

void PdfDocument::tablePart(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows, double size,
                            const QList<double> &widths)
{
    PdfRow headings{{}, true};
    for (const PdfColumn &c : columns)
        headings.cells.append(c.heading);
    const double headHeight = tableRowHeight(columns, widths, headings, size);

    const auto head = [this, columns, widths, headings, size] {
        m_pages.back().stream += "0.6 G 0.6 w " + pdfNum(kMargin) + ' ' + pdfNum(m_y) + " m " +
                                 pdfNum(kMargin + textWidth()) + ' ' + pdfNum(m_y) + " l S 0 G\n";
        tableRow(columns, widths, headings, size);
    };
    // The end of a table stays together: the totals and closing rows after the last plain row, with
    // that row, so a closing row never starts a page after its turnovers ended the one before.
    std::size_t tail = rows.size();
    while (tail > 0 && rows[tail - 1].strong)
        --tail;
    if (tail > 0 && tail < rows.size())
        --tail;
    else if (tail == rows.size() && !rows.empty())
        tail = rows.size() - 1;
    double tailHeight = 0;
    for (std::size_t i = tail; i < rows.size(); ++i)
        tailHeight += tableRowHeight(columns, widths, rows[i], size);

    // The heading row stands over at least one row of its table.
    const double first = rows.empty() ? 0 : tableRowHeight(columns, widths, rows.front(), size);
    ensure(headHeight + (tail == 0 ? tailHeight : first) + 1);
    head();
    // A page's room for rows under the heading row.
    const double pageRoom = m_height - kMargin - kBottom - headHeight;
    std::optional<Mark> tailStart;
    bool tailAfterRows = false;
    bool rowsOnPage = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double height = tableRowHeight(columns, widths, rows[i], size);
        // Where the end begins it needs room for all of it (unless it is more than a page).
        const double needed = i == tail && tailHeight <= pageRoom ? tailHeight : height;
        if (m_y - needed < kBottom) {
            newPage();
            head();
            rowsOnPage = false;
        }
        if (i == tail) {
            tailStart = mark();
            tailAfterRows = rowsOnPage;
        }
        tableRow(columns, widths, rows[i], size);
        rowsOnPage = true;
    }
    m_tableEnd.reset();
    // The end can go over to the next page with what closes the document when rows of the table stay
    // above it (moved alone, it would leave a page with only the heading row).
    if (tailStart && tailAfterRows) {
        const std::vector<PdfRow> ending(rows.begin() + std::ptrdiff_t(tail), rows.end());
        m_tableEnd = TableEnd{*tailStart, mark(), [this, head, ending, columns, widths, size] {
                                  newPage();
                                  head();
                                  for (const PdfRow &row : ending)
                                      tableRow(columns, widths, row, size);
                              }};
    }
}

PdfDocument &PdfDocument::closing(const std::function<void()> &block)
{
    const Mark before = mark();
    block();
    if (m_pages.size() == before.pages)
        return *this;
    // It ran over a page break: it goes to the next page whole, and the table's last rows with it
    // when nothing but space stands between them.
    rollBack(before);
    const bool afterTable = m_tableEnd && m_tableEnd->after.pages == before.pages &&
                            m_tableEnd->after.stream == before.stream &&
                            m_tableEnd->after.texts == before.texts;
    if (afterTable) {
        const double gap = m_tableEnd->after.y - before.y;
        const TableEnd end = *m_tableEnd;
        rollBack(end.before);
        end.relay();
        m_y -= gap;
        block();
        return *this;
    }
    newPage();
    block();
    return *this;
}

PdfDocument &PdfDocument::signatures(const QStringList &sides, bool stamp)
{
    if (sides.isEmpty())
        return *this;
    constexpr double size = 9;
    constexpr double gap = 30;
    const double width = (textWidth() - gap * double(sides.size() - 1)) / double(sides.size());
    QList<QStringList> labels;
    qsizetype lines = 0;
    for (const QString &side : sides) {
        labels.append(wrap(side, size, width));
        lines = std::max(lines, labels.back().size());
    }
    const double height = double(lines) * pdfLeading(size) + 30 + pdfLeading(7) + (stamp ? 22 : 0);
    ensure(height + 10);
    m_y -= 10;
    const double top = m_y;
    const QString signHint = orv::tr("demo.doc.sign.hint");
    const QString stampMark = orv::tr("demo.doc.sign.stamp");
    for (qsizetype b = 0; b < labels.size(); ++b) {
        const double x = kMargin + double(b) * (width + gap);
        for (qsizetype i = 0; i < labels[b].size(); ++i)
            put(x, top - double(i + 1) * pdfLeading(size) + 2, size, labels[b][i]);
        const double line = top - double(lines) * pdfLeading(size) - 26;
        m_pages.back().stream += "0.4 w " + pdfNum(x) + ' ' + pdfNum(line) + " m " + pdfNum(x + width * 0.8) +
                                 ' ' + pdfNum(line) + " l S\n";
        put(x, line - 9, 7, signHint, true);
        if (stamp)
            put(x, line - 9 - 20, 8, stampMark, true);
    }
    m_y = top - height;
    return *this;
}

PdfDocument &PdfDocument::signatureLines(const QStringList &roles)
{
    constexpr double size = 9.5;
    constexpr double lineLength = 190;
    constexpr double step = 30;
    double labels = 0;
    for (const QString &role : roles)
        labels = std::max(labels, pdfTextWidth(role, size));
    labels = std::min(labels + 14, textWidth() - lineLength);
    const QString signHint = orv::tr("demo.doc.sign.hint");
    ensure(step * double(roles.size()) + 6);
    m_y -= 6;
    for (const QString &role : roles) {
        ensure(step);
        const double base = m_y - step + 12;
        put(kMargin, base, size, role);
        QByteArray &s = m_pages.back().stream;
        s += "0.5 w " + pdfNum(kMargin + labels) + ' ' + pdfNum(base - 1) + " m " +
             pdfNum(kMargin + labels + lineLength) + ' ' + pdfNum(base - 1) + " l S\n";
        put(kMargin + labels, base - 9, 7, signHint, true);
        m_y -= step;
    }
    return *this;
}

PdfDocument &PdfDocument::space(double points)
{
    // Space never starts a page of its own: what comes next does, when it does not fit, so the end of
    // a table and what closes the document after it are still seen together.
    m_y = std::max(m_y - points, kBottom);
    return *this;
}

QByteArray PdfDocument::bytes() const
{
    const PdfFont &font = pdfPageFont();
    const QString footer = orv::tr("demo.doc.footer");
    const int count = pageCount();

    std::vector<QByteArray> streams;
    QStringList texts = m_texts;
    texts.append(footer);
    for (int i = 0; i < count; ++i) {
        const QString page = orv::tr("demo.doc.page", {{"n", i + 1}, {"m", count}});
        texts.append(page);
        // Below the text area: the lowest text line's descent ends above kBottom.
        QByteArray s = m_pages[std::size_t(i)].stream;
        s += "BT 0.4 g /F1 " + pdfNum(kPdfFooterSize) + " Tf " + pdfNum(kMargin) + ' ' + pdfNum(kPdfFooterY) +
             " Td " + pdfText(footer) + " Tj ET\n";
        s += "BT 0.4 g /F1 " + pdfNum(kPdfFooterSize) + " Tf " +
             pdfNum(m_width - kMargin - pdfTextWidth(page, kPdfFooterSize)) + ' ' + pdfNum(kPdfFooterY) +
             " Td " + pdfText(page) + " Tj ET\n";
        streams.push_back(std::move(s));
    }

    std::set<quint16> glyphs{0};
    std::map<quint16, char32_t> chars;
    for (const QString &text : texts) {
        for (const char32_t c : text.toUcs4()) {
            const quint16 g = pdfGlyphOf(font, c);
            glyphs.insert(g);
            const char32_t shown = font.glyph(c) == g ? c : char32_t(u' ');
            const auto [it, added] = chars.emplace(g, shown);
            if (!added && shown < it->second)
                it->second = shown;
        }
    }
    chars.erase(0);

    QByteArray widths("[");
    for (const quint16 g : glyphs)
        widths += ' ' + QByteArray::number(g) + " [" + QByteArray::number(font.width(g)) + ']';
    widths += " ]";
    const QList<int> box = font.bbox();
    const QByteArray name = pdfSubsetTag(glyphs) + font.postScriptName().toLatin1();
    const QByteArray program = qCompress(font.cffSubset(glyphs), 9).mid(4); // the zlib stream, without Qt's length

    // 1 catalog, 2 page tree, 3..7 the font, then a page and its content for each page.
    constexpr int kFirstPage = 8;
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += (i ? " " : "") + QByteArray::number(kFirstPage + 2 * i) + " 0 R";
    std::vector<QByteArray> objects{
        QByteArray("<< /Type /Catalog /Pages 2 0 R >>"),
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
            " /Encoding /Identity-H /DescendantFonts [4 0 R] /ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R"
            " /DW 0 /W " +
            widths + " >>",
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" +
            QByteArray::number(box.value(0)) + ' ' + QByteArray::number(box.value(1)) + ' ' +
            QByteArray::number(box.value(2)) + ' ' + QByteArray::number(box.value(3)) +
            "] /ItalicAngle 0 /Ascent " + QByteArray::number(font.ascent()) + " /Descent " +
            QByteArray::number(font.descent()) + " /CapHeight " + QByteArray::number(font.capHeight()) +
            " /StemV 80 /FontFile3 6 0 R >>",
        pdfStreamObject(" /Subtype /CIDFontType0C /Filter [/ASCIIHexDecode /FlateDecode]",
                        pdfHexLines(program) + '\n'),
        pdfStreamObject(QByteArray(), pdfToUnicode(chars)),
    };
    for (int i = 0; i < count; ++i) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNum(m_width) + ' ' + pdfNum(m_height) +
            "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
            QByteArray::number(kFirstPage + 2 * i + 1) + " 0 R >>");
        objects.push_back(pdfStreamObject(QByteArray(), streams[std::size_t(i)]));
    }
    QByteArray info = "<< /Title " + pdfInfoText(m_info.title.isEmpty() ? m_title : m_info.title);
    if (!m_info.author.isEmpty())
        info += " /Author " + pdfInfoText(m_info.author);
    info += " /Creator (Orvanta) /Producer (Orvanta " + QByteArray(kAppVersion) + ')';
    if (m_info.created.isValid())
        info += " /CreationDate " + pdfInfoDate(m_info.created) + " /ModDate " + pdfInfoDate(m_info.created);
    objects.push_back(info + " >>");
    const int total = int(objects.size());

    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (int n = 0; n < total; ++n) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(n + 1) + " 0 obj\n" + objects[std::size_t(n)] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(total + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(total + 1) + " /Root 1 0 R /Info " +
           QByteArray::number(total) + " 0 R >>\nstartxref\n" +
           QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return pdf;
}

QByteArray fakePdf(const QString &title, const QStringList &lines)
{
    PdfDocument doc(title);
    for (const QString &line : lines) {
        if (line.isEmpty())
            doc.space(pdfLeading(10));
        else
            doc.text(line);
    }
    return doc.bytes();
}

} // namespace orv
