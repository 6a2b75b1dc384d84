#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

// A column of a document's table: its heading, its share of the width left over once every column
// has what its content needs (shares are relative to each other), whether its cells stand to the right,
// as amounts do, and whether they must never break (amounts, dates, numbers: a right-aligned column
// never breaks either). A table's columns are sized from their widest value; the type gets smaller
// before a value that must not break would, and only texts wrap, never inside a number, a phone or a
// code they hold. A table too wide for the page even in the smallest type is split into parts of whole
// columns, each part on pages of its own with the key column (the one that names the row: the first,
// unless another is marked) repeated at its left.
struct PdfColumn
{
    QString heading;
    double share = 1;
    bool right = false;
    bool rigid = false;
    bool key = false;
};

// A row of a table. A strong row (a total) is set on a shaded band. A cell may take the next columns
// too (a label over the empty cells beside it): `spans` holds, by the column a cell starts in, how
// many columns it takes (one when not given).
struct PdfRow
{
    QStringList cells;
    bool strong = false;
    QList<int> spans = {};
};

enum class PdfPaper { Portrait, Landscape };

// What a document says about itself in its information dictionary (a reader's "Properties"): the
// title is the document's own unless one is given; the author is whoever issues it; the dates are when
// it was made.
struct PdfInfo
{
    QString author;
    QDateTime created;
    // The title a reader lists the file by, when it says more than the page's heading (whose, for
    // when); the page's heading otherwise.
    QString title = {};
};

// The demo's documents: A4 pages set in the program's own type face (Inter), of which the glyphs the
// document uses are embedded as a CID font (Identity-H, with a ToUnicode map so a reader copies and
// finds the text). Any letter of Uzbek, Russian or English prints; a character the face lacks prints
// as a space. Blocks are laid out top-down; a block that does not fit goes to a new page, long texts
// wrap inside their width, a table repeats its heading row on every page it runs over, and every page
// ends with the demo footer and "page N of M" below the text area, so nothing is drawn over text.
// The document is plain ASCII (the font program is hex-coded), so its offsets are byte offsets.
class PdfDocument
{
public:
    explicit PdfDocument(QString title, PdfPaper paper = PdfPaper::Portrait);

    void setInfo(PdfInfo info) { m_info = std::move(info); }

    // The number of pages so far (at least one).
    int pageCount() const { return int(m_pages.size()); }

    // A paragraph, wrapped to the text width.
    PdfDocument &text(const QString &text, double size = 10);
    // A paragraph set smaller and in the muted colour.
    PdfDocument &note(const QString &text);
    // A heading between parts of the document.
    PdfDocument &heading(const QString &text);
    // Pairs of a label and a value, the values lined up after the widest label.
    PdfDocument &fields(const QList<std::pair<QString, QString>> &pairs);
    // Columns of text side by side (the two parties of a document), each wrapped to its width.
    PdfDocument &columns(const QList<QStringList> &blocks);
    // A table; rows that do not fit go to the next page under a repeated heading row.
    PdfDocument &table(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows);
    // Signature lines, one per side: the side's label, a line drawn to sign on with its hint below
    // it, and the stamp place when asked.
    PdfDocument &signatures(const QStringList &sides, bool stamp);
    // What closes a document (its last words and the places to sign), laid out by `block` on one page
    // together with the last rows of the table before it: when it does not fit below them, those rows
    // (at least the last one and the totals after it) go over to the next page with it, so the
    // signatures never stand on a page of their own and the figures they sign are in view.
    PdfDocument &closing(const std::function<void()> &block);
    // Signature places one under another, each a role on the left and a drawn line with its hint on
    // the right, as cash orders have them.
    PdfDocument &signatureLines(const QStringList &roles);
    PdfDocument &space(double points);

    QByteArray bytes() const;

    // The largest type size, from 8 points down to 6, at which a table's values that must not break
    // fit a width; none when even 6 points is too large.
    static std::optional<double> tableTypeSize(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows,
                                               double width);
    // The width of the text area on a page of this paper.
    static double textWidthOf(PdfPaper paper);
    // The width a table takes with every cell on one line, at a type size.
    static double tableNaturalWidth(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows,
                                    double size);

    // The page geometry in points.
    static constexpr double kMargin = 40;
    // The lowest line of the text area; the footer sits below it.
    static constexpr double kBottom = 64;

private:
    struct Page
    {
        QByteArray stream;
    };
    // Where the layout stands: enough to take back what was laid out after it.
    struct Mark
    {
        std::size_t pages = 0;
        qsizetype stream = 0;
        qsizetype texts = 0;
        double y = 0;
    };
    // The end of the last table: where its last rows began, where it ended, and how to lay those rows
    // out again at the top of a new page under the table's heading.
    struct TableEnd
    {
        Mark before;
        Mark after;
        std::function<void()> relay;
    };
    Mark mark() const;
    void rollBack(const Mark &to);
    // Lays out the rows of one part of a table at a type size in the widths given.
    void tablePart(const QList<PdfColumn> &columns, const std::vector<PdfRow> &rows, double size,
                   const QList<double> &widths);
    double textWidth() const { return m_width - 2 * kMargin; }
    // Starts a new page when `height` does not fit below the pen.
    void ensure(double height);
    void newPage();
    void put(double x, double y, double size, const QString &text, bool muted = false);
    QStringList wrap(const QString &text, double size, double width) const;
    double tableRowHeight(const QList<PdfColumn> &columns, const QList<double> &widths, const PdfRow &row,
                          double size) const;
    void tableRow(const QList<PdfColumn> &columns, const QList<double> &widths, const PdfRow &row,
                  double size);

    QString m_title;
    double m_width = 595;
    double m_height = 842;
    PdfInfo m_info;
    std::vector<Page> m_pages;
    double m_y = 0;
    QStringList m_texts; // every text set, for the font subset
    std::optional<TableEnd> m_tableEnd;
};

// A run of a paragraph that is set on one line: a word, or a number, a phone or a code with the words
// around it that belong to it ("5 000", "+998 90 123 45 67", "№ 12"). `number` is true when it holds a
// digit: such a run never breaks while any line can hold it.
struct PdfRun
{
    QString text;
    bool number = false;
};
QList<PdfRun> pdfRuns(const QString &paragraph);

// A one-part document: the title and the lines as paragraphs, broken over pages as they need.
QByteArray fakePdf(const QString &title, const QStringList &lines);

// A text as it goes into the page's content: a hex string of the face's glyph numbers, two bytes each.
QByteArray pdfText(const QString &text);

// The width of a text in points at a size.
double pdfTextWidth(const QString &text, double size);

} // namespace orv
