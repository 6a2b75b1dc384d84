#pragma once

#include "platform/replace_file.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace orv {

class Platform;

// A file could not be written; what() is the file system's message.
class FileSaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The machine has neither a Downloads nor a Documents folder: the caller may ask the user for a place.
class NoSaveFolderError : public FileSaveError
{
public:
    using FileSaveError::FileSaveError;
};

// The two file functions screens reach through the application's services (Services::saveToDownloads
// and Services::openPath): write a file into the user's Downloads folder, readable by whom `readers`
// says, and give back its full path (failing with FileSaveError), and open a saved file (false when no
// program could be started for it, so the caller can say where the file is).
using SaveToDownloads =
    std::function<QCoro::Task<QString>(QString fileName, QByteArray bytes, FileReaders readers)>;
using OpenPath = std::function<bool(const QString &path)>;

// The two functions over the process platform (Platform::current() at the time of each call).
SaveToDownloads platformSaver();
OpenPath platformOpener();

// The folder saved files go to: Downloads, else Documents; empty when the machine has neither.
QString downloadsFolderOf(const Platform &platform);

// The first free path for `fileName` in `folder`: the name itself, else "name (2).ext", "name (3).ext"…
QString freePathFor(const QString &folder, const QString &fileName);

// Writes `bytes` into the Downloads folder (Documents when there is none) under `fileName`, which must
// already be a safe base name (safeFileName). An existing file is never replaced: the name gets " (2)",
// " (3)"… instead. The content is written completely and flushed, or not at all. A name ending in
// ".pdf" takes only bytes that pass isPdfDocument. The file is written through ReplacingWrite with
// `readers`. Returns the full path; throws NoSaveFolderError when no folder exists, FileSaveError when
// the file cannot be written or is not the document it says.
QString saveToDownloads(const Platform &platform, const QString &fileName, const QByteArray &bytes,
                        FileReaders readers = FileReaders::Usual);

// Writes `bytes` at a path the user chose. Without `replace` an existing file is left alone (the write
// fails); with it the name is replaced whole: a link standing there is replaced by the file, never
// written through. The same document check and rights as above. Returns the native path; throws
// FileSaveError.
QString saveToPath(const QString &path, const QByteArray &bytes, bool replace,
                   FileReaders readers = FileReaders::Usual);

// A name is taken by anything there, a dangling link included.
bool pathTaken(const QString &path);

// The kinds of saved files the application offers to open.
const QStringList &openableExtensions();
bool isOpenable(const QString &path);

// Opens a saved file with the system's opener, only when it is an existing file of an openable kind
// (a ".pdf" only when its content passes isPdfDocument); false otherwise or when the opener could not
// start. Never throws.
bool openSavedFile(Platform &platform, const QString &path);

} // namespace orv
