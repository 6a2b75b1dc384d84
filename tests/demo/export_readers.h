#pragma once

// The files the demo writes, opened by readers that did not write them: Python's csv module, openpyxl
// (Debian's python3-openpyxl), qpdf, pdfinfo and pdftotext. A test hands over all its files and runs
// the readers once (tests/demo/read_exports.py), since every process start costs. scripts/deps.sh
// installs them; on CI a missing reader is a broken set-up, elsewhere the test is skipped.
#include "api/json.h"
#include "api/json_reader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace orv::test {

// The source tree the tests run from.
inline QString testSourceRoot()
{
    QString root = qEnvironmentVariable("ORV_SOURCE_DIR");
#ifdef ORV_SOURCE_DIR_DEFAULT
    if (root.isEmpty())
        root = QStringLiteral(ORV_SOURCE_DIR_DEFAULT);
#endif
    return root;
}

inline QString exportReaderScript()
{
    return testSourceRoot() + QStringLiteral("/tests/demo/read_exports.py");
}

// A Python that has openpyxl, the system's first (a Python of a version manager may lack Debian's
// module); empty when there is none.
inline QString readerPython()
{
    static const QString found = [] {
        QStringList candidates{QStringLiteral("/usr/bin/python3")};
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!onPath.isEmpty())
            candidates << onPath;
        for (const QString &python : candidates) {
            QProcess p;
            p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

class ExportReaders
{
public:
    // Keeps the file for the readers; its path, the key of what they saw. A PDF is always checked by
    // qpdf; `read` asks for more of it: "info" (pdfinfo), "text" (pdftotext -layout), "plain"
    // (pdftotext), each a process of its own.
    QString add(const QString &name, const QByteArray &bytes, const QString &kind, QChar delimiter = u';',
                const QStringList &read = {})
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // The files to look at, when ORV_SNAP_DIR names a folder.
        if (const QString snaps = qEnvironmentVariable("ORV_SNAP_DIR"); !snaps.isEmpty()) {
            QDir().mkpath(snaps);
            QFile copy(QDir(snaps).filePath(name));
            if (copy.open(QIODevice::WriteOnly))
                copy.write(bytes);
        }
        Json item = Json::object();
        item["path"] = path.toStdString();
        item["kind"] = kind.toStdString();
        item["delimiter"] = QString(delimiter).toStdString();
        Json wanted = Json::array();
        for (const QString &what : read)
            wanted.push_back(what.toStdString());
        item["read"] = std::move(wanted);
        m_files.push_back(std::move(item));
        return path;
    }

    // What the readers saw of every file added, by path; none (after a failure on CI) without them.
    std::optional<Json> read()
    {
        const QString python = readerPython();
        bool tools = !python.isEmpty();
        for (const char *tool : {"qpdf", "pdftotext", "pdfinfo"})
            tools = tools && !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
        if (!tools) {
            if (qEnvironmentVariableIsSet("CI"))
                ADD_FAILURE() << "python3-openpyxl, qpdf or poppler-utils is missing on CI: run scripts/deps.sh";
            return std::nullopt;
        }
        const QString manifest = m_dir.filePath(QStringLiteral("files.json"));
        QFile file(manifest);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write(QByteArray::fromStdString(m_files.dump()));
        file.close();
        QProcess p;
        p.start(python, {exportReaderScript(), manifest});
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "the readers did not finish";
            return std::nullopt;
        }
        const QByteArray out = p.readAllStandardOutput();
        if (p.exitCode() != 0) {
            ADD_FAILURE() << "the readers failed: " << p.readAllStandardError().toStdString();
            return std::nullopt;
        }
        return parseJson(std::string_view(out.constData(), std::size_t(out.size())));
    }

private:
    QTemporaryDir m_dir;
    Json m_files = Json::array();
};

// What the readers hand back, as the tests compare it.

// A text member of a reader's answer; empty for anything else.
inline QString jsonText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A text as a reader copies it, every kind of space a plain one, runs of spaces as one.
inline QString flat(const QString &text)
{
    return QString(text).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ').simplified();
}

// The CSV rows as the csv module read them.
inline QList<QStringList> csvRows(const Json &read)
{
    QList<QStringList> out;
    for (const Json &row : read.value("rows", Json::array())) {
        QStringList cells;
        for (const Json &cell : row)
            cells << jsonText(cell);
        out << cells;
    }
    return out;
}

// The first row from `from` whose first cell is `first`; -1 when none is.
inline qsizetype rowStarting(const QList<QStringList> &rows, const QString &first, qsizetype from = 0)
{
    for (qsizetype i = from; i < rows.size(); ++i)
        if (!rows[i].isEmpty() && rows[i].front() == first)
            return i;
    return -1;
}

} // namespace orv::test
