#include "api/demo/demo_xlsx.h"

#include <array>

namespace orv {

namespace {

quint32 xlsxCrc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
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

void xlsxPut16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void xlsxPut32(QByteArray &out, quint32 v)
{
    xlsxPut16(out, quint16(v & 0xFFFF));
    xlsxPut16(out, quint16(v >> 16));
}

// A zip archive of stored entries, with a fixed time stamp so the same sheet gives the same bytes.
QByteArray xlsxZip(const std::vector<std::pair<QByteArray, QByteArray>> &files)
{
    constexpr quint16 kTime = 0;
    constexpr quint16 kDate = (46 << 9) | (1 << 5) | 1; // 1 January 2026
    QByteArray out;
    QByteArray directory;
    for (const auto &file : files) {
        const QByteArray &name = file.first;
        const QByteArray &data = file.second;
        const quint32 offset = quint32(out.size());
        const quint32 crc = xlsxCrc32(data);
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
        header(out, false);
        out += data;
        header(directory, true);
    }
    const quint32 start = quint32(out.size());
    out += directory;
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

QString xlsxEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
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
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

} // namespace

QByteArray demoXlsx(const QString &sheetName, const QStringList &headings,
                    const std::vector<std::vector<XlsxCell>> &rows, const std::vector<double> &widths)
{
    // Styles: 0 plain, 1 bold text (headings, totals), 2 amount, 3 bold amount.
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
        "applyFont=\"1\"/></cellXfs></styleSheet>";

    QString sheet =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
                       "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
                       "</sheetViews><cols>");
    for (std::size_t i = 0; i < widths.size(); ++i)
        sheet += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                     .arg(i + 1)
                     .arg(widths[i], 0, 'f', 1);
    sheet += QStringLiteral("</cols><sheetData>");
    const auto textCell = [](const QString &ref, const QString &text, int style) {
        return QStringLiteral(
                   "<c r=\"%1\" t=\"inlineStr\" s=\"%2\"><is><t xml:space=\"preserve\">%3</t></is></c>")
            .arg(ref)
            .arg(style)
            .arg(xlsxEscape(text));
    };
    sheet += QStringLiteral("<row r=\"1\">");
    for (int c = 0; c < headings.size(); ++c)
        sheet += textCell(xlsxColumnName(c) + u'1', headings[c], 1);
    sheet += QStringLiteral("</row>");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QString row = QString::number(r + 2);
        sheet += QStringLiteral("<row r=\"%1\">").arg(row);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const XlsxCell &cell = rows[r][c];
            const QString ref = xlsxColumnName(int(c)) + row;
            if (cell.amount)
                sheet += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                             .arg(ref)
                             .arg(cell.strong ? 3 : 2)
                             .arg(cell.amount->toDecimalString());
            else if (!cell.text.isEmpty())
                sheet += textCell(ref, cell.text, cell.strong ? 1 : 0);
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");

    // A sheet name is at most 31 characters and holds none of : \ / ? * [ ].
    QString name = sheetName;
    for (const QChar bad : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(bad, u' ');
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Sheet1");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    return xlsxZip({
        {"[Content_Types].xml",
         head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "</Types>"},
        {"_rels/.rels",
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         head +
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"" +
             xlsxEscape(name).toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet.toUtf8()},
        {"xl/styles.xml", styles},
    });
}

} // namespace orv
