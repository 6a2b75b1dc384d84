/*
 * Runs OsSecureStore against the system's real credential store: values must outlast the object
 * that wrote them, long values must be split and cleaned up whole, and a missing service must make
 * the probe fail. Each test that stores values uses its own service name, which keeps its
 * credentials apart from the others'. The last test needs a different environment and so runs its
 * probe in a child process.
 */
#include "frame_harness.h"
#include "keyring_support.h"
#include "session/os_secure_store.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace os_secure_store_test {

using namespace orv;

namespace {

using test::awaitTask;
using test::finished;

OsSecureStore::Options options(const QString &service, int partBytes = PartedSecureStore::kDefaultPartBytes)
{
    OsSecureStore::Options o;
    o.service = service;
    o.partBytes = partBytes;
    o.timeout = std::chrono::seconds(20);
    return o;
}

TEST(OsSecureStore, ProbesAndKeepsValuesBeyondTheObject)
{
    const QString service = QStringLiteral("orv-test-basic");
    {
        // The inner block destroys this store before the second one is opened, so the reads below
        // cannot be answered from the first object's memory.
        OsSecureStore store(options(service));
        EXPECT_TRUE(awaitTask(store.probe()));
        // Expects a clean start: a token left under this service by a run that broke off would
        // fail here.
        EXPECT_EQ(awaitTask(store.read(QStringLiteral("orv.token"))), std::nullopt);
        awaitTask(finished(store.write(QStringLiteral("orv.token"), QStringLiteral("tok-α"))));
        awaitTask(finished(store.write(QStringLiteral("orv.device_uid"), QStringLiteral("uid-1"))));
        // A second write to the same key replaces the value; the read below expects "uid-2".
        awaitTask(finished(store.write(QStringLiteral("orv.device_uid"), QStringLiteral("uid-2"))));
        // Removing a key that does not exist must finish like any other removal.
        awaitTask(finished(store.remove(QStringLiteral("never-written"))));
    }
    OsSecureStore again(options(service));
    EXPECT_EQ(awaitTask(again.read(QStringLiteral("orv.token"))), QStringLiteral("tok-α"));
    EXPECT_EQ(awaitTask(again.read(QStringLiteral("orv.device_uid"))), QStringLiteral("uid-2"));
    awaitTask(finished(again.remove(QStringLiteral("orv.token"))));
    EXPECT_EQ(awaitTask(again.read(QStringLiteral("orv.token"))), std::nullopt);
    // The probe leaves nothing behind.
    EXPECT_EQ(awaitTask(again.read(QStringLiteral("orv.probe"))), std::nullopt);
}

TEST(OsSecureStore, ALongValueIsWrittenReadAndRemovedAsOne)
{
    const QString service = QStringLiteral("orv-test-parts");
    OsSecureStore store(options(service));
    // A view of the same credentials that never splits, to see the parts themselves.
    OsSecureStore raw(options(service, 1 << 30));
    const QString key = QStringLiteral("orv.pending_commands");
    QString value;
    for (int i = 0; i < 1000; ++i)
        value += QStringLiteral("{\"key\":\"k-%1\",\"title\":\"Toʻlov №%1 — «kassa»\"},").arg(i);
    // Guards the test data: above 20 times the part size, the value needs more than 20 parts, so
    // the check of part 20 at the end looks at a name the split can reach.
    ASSERT_GT(value.toUtf8().size(), 20 * PartedSecureStore::kDefaultPartBytes);

    awaitTask(finished(store.write(key, value)));
    EXPECT_EQ(awaitTask(store.read(key)), value);
    const std::optional<QString> part1 = awaitTask(raw.read(key + QStringLiteral(".part.a.1")));
    ASSERT_TRUE(part1.has_value());
    // The limit counts UTF-8 bytes, not characters; the value mixes in letters and signs of two
    // and three bytes.
    EXPECT_LE(part1->toUtf8().size(), PartedSecureStore::kDefaultPartBytes);

    // Going from many parts to a value of two characters must also delete the old parts, which
    // would otherwise stay behind as stray credentials.
    awaitTask(finished(store.write(key, QStringLiteral("[]"))));
    EXPECT_EQ(awaitTask(store.read(key)), QStringLiteral("[]"));
    EXPECT_EQ(awaitTask(raw.read(key + QStringLiteral(".part.a.1"))), std::nullopt);

    awaitTask(finished(store.write(key, value)));
    awaitTask(finished(store.remove(key)));
    EXPECT_EQ(awaitTask(store.read(key)), std::nullopt);
    EXPECT_EQ(awaitTask(raw.read(key + QStringLiteral(".part.a.1"))), std::nullopt);
    EXPECT_EQ(awaitTask(raw.read(key + QStringLiteral(".part.a.20"))), std::nullopt);
}

TEST(OsSecureStore, WithoutASecretServiceTheProbeFailsAndNothingIsWrittenToAFile)
{
    QTemporaryDir home;
    // The bus address names a socket inside the fresh temporary folder, where none exists, and the
    // home and XDG folders point there too, so a fallback file written to any of them would turn
    // up in the search below.
    QProcess child;
    test::startChild(child, QStringLiteral("probe-without-service"),
                     {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + home.filePath(QStringLiteral("no-bus")),
                      QStringLiteral("HOME=") + home.path(),
                      QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral(".config")),
                      QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral(".local/share"))});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("probe: false"))) << out.toStdString();
    QStringList files;
    // Hidden is needed because .config and .local start with a dot; without it, files below them
    // could be missed.
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
}

} // namespace
} // namespace os_secure_store_test
