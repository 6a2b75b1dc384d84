/*
 * Builds a one-sheet xlsx workbook in memory and returns its bytes. demoXlsx turns the cells into
 * sheet XML first and collects the cell formats it meets on the way; only then can it write the
 * style sheet those cells point into by index. The workbook, relationship and property parts
 * follow, and xlsxZip packs them all without compression. xlsxSheetName makes a title fit the
 * naming rules of a sheet and can also be called on its own. The output depends only on the given
 * sheet, not on the clock.
 */
#include "api/demo/demo_xlsx.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace orv {

namespace {

// The CRC-32 that zip entries carry, worked out a byte at a time through a table. Empty data gives
// 0, as the start value and the final inversion cancel out.
quint32 xlsxCrc32(const QByteArray &data)
{
    // Filled on the first call and reused by later ones.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // Eight steps, one for each bit of the index byte, with the polynomial in its
            // bit-reversed form; this is why the shifts go right.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Zip numbers are stored low byte first, whatever the byte order of the machine.
void xlsxPut16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

// The low half goes first as well, so 0x04034b50 comes out as the bytes 50 4B 03 04, the mark of a
// local zip header.
void xlsxPut32(QByteArray &out, quint32 v)
{
    xlsxPut16(out, quint16(v & 0xFFFF));
    xlsxPut16(out, quint16(v >> 16));
}

// A zip archive of stored entries, with a fixed time stamp so the same sheet gives the same bytes.
QByteArray xlsxZip(const std::vector<std::pair<QByteArray, QByteArray>> &files)
{
    constexpr quint16 kTime = 0;
    // The packed date holds the years since 1980 above bit 9, the month above bit 5 and the day
    // below, so 46 stands for 2026.
    constexpr quint16 kDate = (46 << 9) | (1 << 5) | 1; // 1 January 2026
    QByteArray out;
    QByteArray directory;
    for (const auto &file : files) {
        const QByteArray &name = file.first;
        const QByteArray &data = file.second;
        // Taken before the entry's header is appended, because the directory must point at the
        // start of that header.
        const quint32 offset = quint32(out.size());
        const quint32 crc = xlsxCrc32(data);
        // Writes either the local header before the data or the entry in the central directory.
        // The two share most fields in the same order, and the central one adds its own in
        // between. The order and width of each write are the file format itself: 30 bytes before
        // the name in a local header, 46 in a central one.
        const auto header = [&](QByteArray &to, bool central) {
            xlsxPut32(to, central ? 0x02014b50u : 0x04034b50u);
            if (central)
                xlsxPut16(to, 20); // made by
            xlsxPut16(to, 20);     // needed to extract
            xlsxPut16(to, 0x0800); // names in UTF-8
            xlsxPut16(to, 0);      // stored
            xlsxPut16(to, kTime);
            xlsxPut16(to, kDate);
            xlsxPut32(to, crc);
            // The packed size and then the real size; they are equal because the data is stored as
            // it is.
            xlsxPut32(to, quint32(data.size()));
            xlsxPut32(to, quint32(data.size()));
            xlsxPut16(to, quint16(name.size()));
            xlsxPut16(to, 0); // extra
            if (central) {
                xlsxPut16(to, 0); // comment
                xlsxPut16(to, 0); // disk
                xlsxPut16(to, 0); // internal attributes
                xlsxPut32(to, 0); // external attributes
                xlsxPut32(to, offset);
            }
            to += name;
        };
        // The local header and data go straight to the output, while the directory grows aside,
        // since it has to follow the last entry.
        header(out, false);
        out += data;
        header(directory, true);
    }
    // The closing record needs the place where the directory starts, so it is read before the
    // directory is appended.
    const quint32 start = quint32(out.size());
    out += directory;
    // The end record: two disk numbers, the entry count for this disk and for the whole archive,
    // the size and start of the directory, and the length of an empty comment.
    xlsxPut32(out, 0x06054b50u);
    xlsxPut16(out, 0);
    xlsxPut16(out, 0);
    xlsxPut16(out, quint16(files.size()));
    xlsxPut16(out, quint16(files.size()));
    xlsxPut32(out, quint32(directory.size()));
    xlsxPut32(out, start);
    xlsxPut16(out, 0);
    return out;
}

// Makes text fit both for element content and for attributes in double quotes. Going character by
// character means the "&" of an inserted entity is not escaped again.
QString xlsxEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Further down this chain, control characters become spaces, as XML 1.0 does not allow
        // most of them even when escaped. Tab and line feed are kept; a carriage return turns into
        // a space.
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
            out += u' ';
        else
            out += c;
    }
    return out;
}

// "A", "B", …, "Z", "AA", …
QString xlsxColumnName(int index)
{
    QString name;
    // Column letters have no zero digit, so 1 is taken off before each division. Index 27 starts
    // as 28: 27 % 26 gives "B", then 27 / 26 leaves 1, which gives "A", so the name is "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// A cell's format: which number format, which font, whether its text wraps.
struct XlsxFormat
{
    // 0 is the built-in general format. The font is a position in the style sheet's list of fonts.
    int numFmt = 0;
    int font = 0;
    bool wrap = false;
    // Lets the format serve as a map key. Every field has to take part, or two different formats
    // would share one entry.
    bool operator<(const XlsxFormat &o) const
    {
        return std::tie(numFmt, font, wrap) < std::tie(o.numFmt, o.font, o.wrap);
    }
};

// The number formats of the sheet: whole amounts as the screen shows them (no ",00"), amounts with
// tiyin, the same two with a dash for zero, a day, a time of day, a count, a measure with one decimal.
constexpr int kXlsxWhole = 164;
// The ids from 164 to 170 are written out again in the numFmts list of demoXlsx, so a change here
// needs the same change there, and a new one also a higher count.
constexpr int kXlsxCents = 165;
constexpr int kXlsxWholeDash = 166;
constexpr int kXlsxCentsDash = 167;
constexpr int kXlsxDay = 168;
constexpr int kXlsxClock = 169;
constexpr int kXlsxCount = 1; // built in: "0"
constexpr int kXlsxTenths = 170;

// Fonts: 0 plain, 1 bold, 2 the title, 3 a muted note.
int xlsxFontOf(XlsxLook look)
{
    // The result is a position in the fonts list written by demoXlsx, so the two must keep the
    // same order.
    switch (look) {
    case XlsxLook::Strong:
    case XlsxLook::Section:
        return 1;
    case XlsxLook::Title:
        return 2;
    case XlsxLook::Note:
        return 3;
    case XlsxLook::Plain:
        break;
    }
    return 0;
}

// Days since 30 December 1899, the day count a spreadsheet's date cell holds.
qint64 xlsxSerialDay(const QDate &day)
{
    // 1 January 2026 gives 46023. Starting on 30 December makes up for the 29 February 1900 that
    // spreadsheets count though it never existed, so the numbers agree with theirs from 1 March
    // 1900 on.
    return QDate(1899, 12, 30).daysTo(day);
}

// The time is moved to UTC before it is formatted, because the closing "Z" declares it as UTC:
// 14:30 at five hours ahead becomes 09:30.
QString xlsxW3cDate(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

} // namespace

// Cleans the title, cuts it to length, falls back to a fixed word when nothing is left, and then
// adds a number until the name differs from all those in taken.
QString xlsxSheetName(const QString &title, const QStringList &taken)
{
    // The longest sheet name that Excel accepts.
    constexpr qsizetype kMax = 31;
    // None of : \\ / ? * [ ] and no line break; no apostrophe at either end.
    QString base = title;
    // Each forbidden character becomes a space, and simplified() then trims and merges the spaces:
    // "Sales: May/June" ends as "Sales May June".
    for (const QChar bad : {u':', u'\\', u'/', u'?', u'*', u'[', u']', u'\n', u'\r', u'\t'})
        base.replace(bad, u' ');
    base = base.simplified();
    // A cut falls between words, and what a cut leaves hanging at the end (a dash, a comma) goes.
    const auto cut = [](QString text, qsizetype max) {
        if (text.size() > max) {
            // The search starts at index max, one past the last character that fits, so a word
            // that ends exactly at the limit is kept whole. Text without a usable space is cut at
            // the limit itself.
            const qsizetype space = text.lastIndexOf(u' ', max);
            text = space > 0 ? text.left(space) : text.left(max);
            // A hard cut can fall inside a surrogate pair; the half that is left would not be a
            // valid character, so it goes too.
            if (text.size() == max && text.at(max - 1).isHighSurrogate())
                text.chop(1);
        }
        // This also runs on text that was short enough, so a title such as "Report -" loses its
        // dash in any case.
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'\'' ||
                                   QStringView(u"-\u2013\u2014,;.\u00B7").contains(text.back())))
            text.chop(1);
        while (!text.isEmpty() && text.front() == u'\'')
            text.remove(0, 1);
        return text;
    };
    base = cut(base, kMax);
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    // Names are unique in a workbook, whatever their case.
    const auto free = [&taken](const QString &name) {
        return std::none_of(taken.begin(), taken.end(),
                            [&name](const QString &t) { return t.compare(name, Qt::CaseInsensitive) == 0; });
    };
    if (free(base))
        return base;
    // The base is cut anew for each number, as a longer suffix leaves less room: 27 characters
    // beside " (2)", 26 beside " (10)". Each number gives a different name and taken is finite, so
    // the loop ends.
    for (int n = 2;; ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        const QString name = cut(base, kMax - number.size()) + number;
        if (free(name))
            return name;
    }
}

// The parts depend on each other in order: cells fill the format list, the list becomes the style
// sheet, and the filter range found for the sheet is used again in the workbook part.
QByteArray demoXlsx(const XlsxSheet &sheet)
{
    // Every cell's format gets an index in the style sheet's list, the plain one first.
    std::map<XlsxFormat, int> formats{{XlsxFormat{}, 0}};
    const auto formatOf = [&formats](const XlsxFormat &f) {
        // The size is read before the insertion, so a new format gets the next free index, while a
        // known one keeps the index it has. The first format other than the plain one gets 1.
        const auto [it, added] = formats.emplace(f, int(formats.size()));
        return it->second;
    };

    QString data;
    // Both numbers count from 0 here but from 1 in the sheet: column 1, row 0 is "B1".
    const auto cellRef = [](std::size_t column, std::size_t row) { return xlsxColumnName(int(column)) + QString::number(row + 1); };
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        data += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const XlsxCell &cell = sheet.rows[r][c];
            const int font = xlsxFontOf(cell.look);
            const QString ref = cellRef(c, r);
            if (const auto *text = std::get_if<QString>(&cell.value)) {
                // A skipped cell does not shift its neighbours, because each written cell names
                // its own place.
                if (text->isEmpty())
                    continue;
                // Wrapping is turned on only for text with a line break, which would otherwise
                // show on one line.
                const int style = formatOf({0, font, text->contains(u'\n')});
                // The text sits in the sheet itself, so no shared string part is needed. It must
                // be the last arg(): a "%1" inside it would otherwise be filled in by a later
                // call.
                data += QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                            .arg(ref)
                            .arg(style)
                            .arg(xlsxEscape(*text));
            } else if (const auto *amount = std::get_if<Money>(&cell.value)) {
                const bool cents = amount->tiyinAbs() != 0;
                // The dash for zero comes from the number format alone. The cell still holds the
                // number 0, so formulas can go on using it.
                const int fmt = cell.dashZero ? (cents ? kXlsxCentsDash : kXlsxWholeDash) : (cents ? kXlsxCents : kXlsxWhole);
                data += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(formatOf({fmt, font, false}))
                            .arg(amount->toDecimalString());
            } else if (const auto *count = std::get_if<qint64>(&cell.value)) {
                data += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(formatOf({kXlsxCount, font, false}))
                            .arg(*count);
            } else if (const auto *measure = std::get_if<ExportMeasure>(&cell.value)) {
                // NaN and infinity cannot be written as a cell's number, so the cell is left out.
                if (!std::isfinite(measure->value))
                    continue;
                const int decimals = exportMeasureDecimals(measure->value, cell.decimals);
                // With more than two decimals the general format is used, which shows the digits
                // as stored.
                const int fmt = decimals == 0   ? kXlsxWhole
                                : decimals == 1 ? kXlsxTenths
                                : decimals == 2 ? kXlsxCents
                                                : 0;
                // The value itself is rounded to the chosen decimals, not just its display: with
                // one decimal, 12.34 is stored as 12.3.
                data += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(formatOf({fmt, font, false}))
                            .arg(QString::number(measure->value, 'f', decimals));
            } else if (const auto *day = std::get_if<QDate>(&cell.value)) {
                if (!day->isValid())
                    continue;
                data += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(formatOf({kXlsxDay, font, false}))
                            .arg(xlsxSerialDay(*day));
            } else if (const auto *time = std::get_if<QTime>(&cell.value)) {
                // A valid time is stored as a fraction of a day: 18:00 is 64800 seconds, and 64800
                // / 86400 gives 0.75.
                if (!time->isValid())
                    continue;
                // Whole seconds: a reader shows no milliseconds the screen never shows.
                data += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                            .arg(ref)
                            .arg(formatOf({kXlsxClock, font, false}))
                            .arg(QString::number(time->msecsSinceStartOfDay() / 1000 / 86400.0, 'g', 15));
            }
        }
        data += QStringLiteral("</row>");
    }

    // The schema fixes the order of the parts of a worksheet: views, default format, columns,
    // data, filter, margins. A new element has to go in at its proper place.
    QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                  "<sheetViews><sheetView workbookViewId=\"0\">");
    // Two frozen rows give a split of 2 and "A3" as the first cell of the part that scrolls.
    if (sheet.frozenRows > 0)
        head += QStringLiteral("<pane ySplit=\"%1\" topLeftCell=\"A%2\" activePane=\"bottomLeft\" state=\"frozen\"/>")
                    .arg(sheet.frozenRows)
                    .arg(sheet.frozenRows + 1);
    head += QStringLiteral("</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    // The cols element must hold at least one column, so it is left out when there are no widths.
    if (!sheet.widths.empty()) {
        head += QStringLiteral("<cols>");
        for (std::size_t i = 0; i < sheet.widths.size(); ++i)
            head += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                        .arg(i + 1)
                        .arg(sheet.widths[i], 0, 'f', 1);
        head += QStringLiteral("</cols>");
    }
    QString filterRef;
    // The last column of the filter is taken from the number of widths, so without widths there is
    // no filter. Rows 4 to 20 with six widths give "A4:F20"; the max keeps the range from running
    // backwards when the last row lies before the first.
    if (sheet.filter && !sheet.widths.empty()) {
        filterRef = QStringLiteral("A%1:%2%3")
                        .arg(sheet.filter->first)
                        .arg(xlsxColumnName(int(sheet.widths.size()) - 1))
                        .arg(std::max(sheet.filter->second, sheet.filter->first));
    }
    QString xml = head + QStringLiteral("<sheetData>") + data + QStringLiteral("</sheetData>");
    if (!filterRef.isEmpty())
        xml += QStringLiteral("<autoFilter ref=\"%1\"/>").arg(filterRef);
    xml += QStringLiteral("<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.6\" bottom=\"0.6\" header=\"0.3\" "
                          "footer=\"0.3\"/></worksheet>");

    // The style sheet: the formats in the order their indexes were given.
    std::vector<XlsxFormat> ordered(formats.size());
    // The map is sorted by format, while the cells refer to indexes, so the list is put back into
    // index order. The indexes run from 0 without gaps, so every slot is filled.
    for (const auto &[format, index] : formats)
        ordered[std::size_t(index)] = format;
    QByteArray xfs;
    for (const XlsxFormat &f : ordered) {
        xfs += "<xf numFmtId=\"" + QByteArray::number(f.numFmt) + "\" fontId=\"" + QByteArray::number(f.font) +
               "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
        if (f.numFmt)
            xfs += " applyNumberFormat=\"1\"";
        if (f.font)
            xfs += " applyFont=\"1\"";
        xfs += f.wrap ? QByteArray(" applyAlignment=\"1\"><alignment wrapText=\"1\" vertical=\"top\"/></xf>") : QByteArray("/>");
    }
    // The counts of number formats and fonts are typed by hand and must follow the lists. The
    // first two fills are reserved by spreadsheet programs, so both are present though cells use
    // only fill 0. The escaped bytes are an em dash in UTF-8.
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"7\">"
        "<numFmt numFmtId=\"164\" formatCode=\"#,##0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"#,##0;\\-#,##0;&quot;\xE2\x80\x94&quot;\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"#,##0.00;\\-#,##0.00;&quot;\xE2\x80\x94&quot;\"/>"
        "<numFmt numFmtId=\"168\" formatCode=\"dd.mm.yyyy\"/>"
        "<numFmt numFmtId=\"169\" formatCode=\"hh:mm\"/>"
        "<numFmt numFmtId=\"170\" formatCode=\"#,##0.0\"/>"
        "</numFmts>"
        "<fonts count=\"4\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"14\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><sz val=\"10\"/><color rgb=\"FF595959\"/><name val=\"Calibri\"/><family "
        "val=\"2\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"" +
        QByteArray::number(qsizetype(ordered.size())) + "\">" + xfs +
        "</cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
        "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";

    // The workbook has a single sheet, so no names are taken yet.
    const QString name = xlsxSheetName(sheet.name, {});
    QString quoted = name;
    // Inside a quoted sheet reference an apostrophe is doubled: Driver's becomes 'Driver''s'. The
    // sheet element above all takes the plain name, not this one.
    quoted.replace(u'\'', QStringLiteral("''"));

    const QByteArray xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QByteArray workbook = xmlHead +
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                          "<sheet name=\"" +
                          xlsxEscape(name).toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    // Excel keeps the range of a filter under this hidden built-in name as well, so it is built
    // from the same reference as the autoFilter element.
    if (!filterRef.isEmpty()) {
        QString absolute = filterRef;
        // The name needs an absolute reference: "A4:F20" becomes "$A$4:$F$20".
        absolute.replace(QRegularExpression(QStringLiteral("([A-Z]+)([0-9]+)")), QStringLiteral("$\\1$\\2"));
        workbook += "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">" +
                    xlsxEscape(u'\'' + quoted + QStringLiteral("'!") + absolute).toUtf8() + "</definedName></definedNames>";
    }
    workbook += "</workbook>";

    // Without a valid time a fixed one is used instead of the current time, so equal sheets still
    // give equal bytes.
    const QDateTime created = sheet.created.isValid() ? sheet.created : QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QByteArray core =
        xmlHead + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                  "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                  "<dc:title>" +
        xlsxEscape(sheet.title).toUtf8() + "</dc:title><dc:creator>" + xlsxEscape(sheet.author).toUtf8() +
        "</dc:creator><cp:lastModifiedBy>" + xlsxEscape(sheet.author).toUtf8() +
        "</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + xlsxW3cDate(created).toUtf8() +
        "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + xlsxW3cDate(created).toUtf8() +
        "</dcterms:modified></cp:coreProperties>";
    const QByteArray app = xmlHead +
                           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                           "<Application>Orvanta</Application></Properties>";

    // The parts find each other by path and id: the root relationships lead to the workbook, and
    // its own relationships lead from rId1, named in the sheet element, to the worksheet and from
    // rId2 to the styles. Renaming a part means changing its entry here, its content type and the
    // relationship that targets it.
    return xlsxZip({
        {"[Content_Types].xml",
         xmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" "
                   "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                   "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                   "<Override PartName=\"/xl/styles.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                   "<Override PartName=\"/docProps/core.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                   "<Override PartName=\"/docProps/app.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                   "</Types>"},
        {"_rels/.rels",
         xmlHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                   "Target=\"xl/workbook.xml\"/>"
                   "<Relationship Id=\"rId2\" "
                   "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                   "Target=\"docProps/core.xml\"/>"
                   "<Relationship Id=\"rId3\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
                   "Target=\"docProps/app.xml\"/></Relationships>"},
        {"docProps/core.xml", core},
        {"docProps/app.xml", app},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels",
         xmlHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                   "Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                   "Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", xml.toUtf8()},
        {"xl/styles.xml", styles},
    });
}

} // namespace orv
