#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>

namespace orv {

// Temporary copies of downloaded attachments that the system's viewer opens. They live in a folder of
// their own per copy ("orv-view-" and a unique tail) under a root that only the user can read, never in a
// folder shared with other users. A copy is removed by a later copy's cleanup once it is an hour old,
// by the sweep when the program starts (the same age) and by the one when it ends (every copy).
namespace view_copy {

inline constexpr std::chrono::seconds kMaxAge{3600};

// The user's own cache folder for view copies (created on demand, owner-only).
QString defaultRoot();

// The extension a copy gets: the name's last suffix in lower case when it is pdf, jpg, jpeg, png or
// webp, else "bin" (a kind the system is never asked to open).
QString extensionFor(const QString &name);

// Writes `bytes` as "ilova.<ext>" into a new folder under `root` and returns the copy's full path in
// the platform's form. A "pdf" copy whose bytes are no PDF document is kept as "bin", which no viewer is
// asked to open. Runs the cleanup first. Throws std::runtime_error when the folder or the file cannot
// be made. `now` is the program's clock (Clock::current()) when not given.
QString write(const QString &root, const QString &name, const QByteArray &bytes, const QDateTime &now = {});

// Removes the copy folders directly under `root` that were modified before now minus `maxAge`. Only
// what a copy consists of is deleted: a folder named "orv-view-…" that is not a link or junction, its
// "ilova.*" files that are plain files, then the folder itself when that left it empty. Never throws;
// returns the number of folders removed. `now` is the program's clock when not given.
int cleanup(const QString &root, const QDateTime &now = {}, std::chrono::seconds maxAge = kMaxAge);

// The program's own sweeps: at start the copies a run before left behind (by age, as above), at the end
// every copy, the last view's included (a viewer that still shows one keeps what it read).
int sweepAtStart(const QString &root);
int sweepAtExit(const QString &root);

} // namespace view_copy

} // namespace orv
