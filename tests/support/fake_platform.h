#pragma once

#include "platform/platform.h"

#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace orv::test {

// A machine of the test's own: Downloads and Documents folders inside a temporary folder (either can be
// taken away) and an opener that only records what it was asked to open. Installs itself as the
// process platform while it lives.
class FakePlatform final : public Platform
{
public:
    FakePlatform();
    ~FakePlatform() override;
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    QString downloadsFolder() const override { return m_downloads; }
    QString documentsFolder() const override { return m_documents; }
    QString tempFolder() const override { return m_root.path(); }
    QString viewCopyFolder() const override { return m_root.filePath(QStringLiteral("view-copies")); }
    bool openPath(const QString &path) override;
    bool openUrl(const QUrl &url) override;

    void removeDownloads() { m_downloads.clear(); }
    void removeDocuments() { m_documents.clear(); }

    QStringList opened;
    // What openPath answers.
    bool openerWorks = true;

private:
    QTemporaryDir m_root;
    QString m_downloads;
    QString m_documents;
};

} // namespace orv::test
