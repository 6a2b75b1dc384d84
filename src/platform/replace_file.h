#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <stdexcept>

namespace orv {

// Who may read a file the program saves besides its owner.
enum class FileReaders {
    // Whoever the user's umask lets read a new file of theirs: the program adds no right of its own.
    Usual,
    // The owner only, whatever the umask: pay, bank data and secrets.
    OwnerOnly,
};

// The bytes to be saved under a ".pdf" name are not a PDF document (nothing, an error page, a cut
// file): nothing was saved.
class NotPdfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one way a file takes a name. The bytes go into a new file beside the name, created exclusively
// (never through an existing name or a link) with the rights the umask gives a new file (owner-only
// rights for FileReaders::OwnerOnly: nothing is changed by chmod afterwards); they are flushed to the
// disk and checked (a name ending in ".pdf" takes only a PDF document), and the new file then takes the
// name in one step. Whatever stood there is replaced; a symbolic link there is replaced by the file,
// never followed into its target. Until commit() (and whenever it fails) the name is left as it was
// and the new file is removed. Errors are std::runtime_error with the system's reason (NotPdfError
// for a failed check).
class ReplacingWrite
{
public:
    ReplacingWrite(const QString &path, FileReaders readers);
    ~ReplacingWrite();
    ReplacingWrite(const ReplacingWrite &) = delete;
    ReplacingWrite &operator=(const ReplacingWrite &) = delete;

    void write(QByteArrayView piece);
    // Drops what was written so far (a download that starts again).
    void restart();
    qint64 size() const { return m_size; }
    // Puts the file in place under the name.
    void commit();
    // Gives the write up now: the new file goes, the name stays as it was. Whoever still holds the
    // object afterwards holds nothing on the disk.
    void abandon();

private:
    struct Handle;
    QString m_target;
    std::unique_ptr<Handle> m_handle;
    qint64 m_size = 0;
    bool m_done = false;
};

// The whole bytes in one write through ReplacingWrite.
void writeReplacingName(const QString &path, const QByteArray &bytes, FileReaders readers);

} // namespace orv
