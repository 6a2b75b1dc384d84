#pragma once

// The machine's PDF tools over the demo's documents: qpdf checks the file, pdftotext reads its text back
// as a reader would (through the font's ToUnicode map). scripts/deps.sh installs both; on CI a missing
// tool is a broken set-up, elsewhere the check is skipped.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace orv::test {

inline std::optional<QString> runOnPdf(const QString &tool, const QStringList &args, const QByteArray &pdf,
                                       int *exitCode = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            ADD_FAILURE() << tool.toStdString() << " is missing on CI: run scripts/deps.sh";
        return std::nullopt;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return std::nullopt;
    file.close();
    QProcess p;
    QStringList all = args;
    all.replaceInStrings(QStringLiteral("%in"), path);
    p.start(program, all);
    p.waitForFinished(20000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The document's text as pdftotext reads it, no-break spaces as plain ones; nothing without the tool.
inline std::optional<QString> pdfToText(const QByteArray &pdf)
{
    int code = -1;
    std::optional<QString> text = runOnPdf(QStringLiteral("pdftotext"), {QStringLiteral("%in"), QStringLiteral("-")}, pdf, &code);
    if (!text)
        return std::nullopt;
    EXPECT_EQ(code, 0) << text->toStdString();
    return text->replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

// qpdf --check passes (or qpdf is not installed).
inline ::testing::AssertionResult qpdfAccepts(const QByteArray &pdf)
{
    int code = -1;
    const std::optional<QString> out = runOnPdf(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%in")}, pdf, &code);
    if (!out || code == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out->toStdString();
}

inline QString plainSpaces(QString text)
{
    return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

} // namespace orv::test
