#include "flaky_secure_store.h"
#include "frame_harness.h"
#include "session/memory_secure_store.h"
#include "session/parted_secure_store.h"

#include <gtest/gtest.h>

namespace secure_store_test {

using namespace orv;

namespace {

using test::awaitTask;
using test::finished;

// A parted store over a memory store with the Windows value limit, reached through a flaky wrapper.
struct PartedFixture : ::testing::Test
{
    PartedFixture()
    {
        auto wrapper = std::make_unique<test::FlakySecureStore>(memory);
        flaky = wrapper.get();
        parted = std::make_unique<PartedSecureStore>(std::move(wrapper), 100);
    }

    std::optional<QString> read(const QString &key) { return awaitTask(parted->read(key)); }
    void write(const QString &key, const QString &value) { awaitTask(finished(parted->write(key, value))); }
    void remove(const QString &key) { awaitTask(finished(parted->remove(key))); }
    QStringList keys() const
    {
        QStringList out;
        for (const auto &[k, v] : memory.values())
            out << k;
        return out;
    }

    MemorySecureStore memory{true, 120};
    test::FlakySecureStore *flaky = nullptr;
    std::unique_ptr<PartedSecureStore> parted;
};

TEST(MemorySecureStore, RefusesValuesOverItsLimitAndKeepsTheOldOne)
{
    MemorySecureStore store(true, MemorySecureStore::kWindowsValueLimit);
    awaitTask(finished(store.write("k", "old")));
    EXPECT_THROW(awaitTask(finished(store.write("k", QString(2561, u'x')))), SecureStoreError);
    EXPECT_EQ(awaitTask(store.read("k")), "old");
    // The limit counts UTF-8 bytes: 1,281 Cyrillic letters are 2,562 bytes.
    EXPECT_THROW(awaitTask(finished(store.write("k", QString(1281, u'ж')))), SecureStoreError);
    EXPECT_NO_THROW(awaitTask(finished(store.write("k", QString(1280, u'ж')))));
}

TEST_F(PartedFixture, ValuesOfEverySizeComeBackWhole)
{
    const QString marker = QStringLiteral("\u0001orv-parts/1 a 1 1 x");
    const QString values[] = {
        QString(),
        QStringLiteral("x"),
        QString(100, u'a'),
        QString(101, u'a'),
        QString(1000, u'b'),
        // Two- and three-byte characters must not be cut in half at a part boundary.
        QString(333, u'ж') + QStringLiteral("oʻzbek «so‘m» — ") + QString(77, u'€'),
        // A value that looks like the store's own framing is still only a value.
        marker,
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.size());
        write("orv.pending_commands", value);
        EXPECT_EQ(read("orv.pending_commands"), value);
        for (const auto &[k, v] : memory.values())
            EXPECT_LE(v.toUtf8().size(), 120) << k.toStdString();
    }
}

TEST_F(PartedFixture, RewritesAndRemovesLeaveNoParts)
{
    write("k", QString(950, u'a'));
    EXPECT_EQ(keys().size(), 11);
    write("k", QString(250, u'b'));
    EXPECT_EQ(keys().size(), 4);
    write("k", QStringLiteral("short"));
    EXPECT_EQ(keys(), QStringList{"k"});
    write("k", QString(500, u'c'));
    remove("k");
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_EQ(read("k"), std::nullopt);
}

TEST_F(PartedFixture, AWriteCutShortLeavesThePreviousValue)
{
    const QString before(300, u'a');
    write("k", before);
    int partsWritten = 0;
    flaky->failWhen = [&](const QString &op, const QString &key) {
        return op == QLatin1String("write") && key.contains(QLatin1String(".part.")) && ++partsWritten == 5;
    };
    EXPECT_THROW(write("k", QString(900, u'z')), SecureStoreError);
    EXPECT_EQ(read("k"), before);

    // The next write of the same generation sweeps the leftovers of the broken one.
    flaky->failWhen = nullptr;
    write("k", QString(150, u'y'));
    EXPECT_EQ(read("k"), QString(150, u'y'));
    EXPECT_EQ(keys().size(), 3);
}

TEST_F(PartedFixture, AMissingOrAlteredPartFailsTheRead)
{
    write("k", QString(250, u'a'));
    auto &values = const_cast<std::map<QString, QString> &>(memory.values());
    const QString part = keys().at(1);
    const QString kept = values[part];
    values[part] = QString(kept.size(), u'b');
    EXPECT_THROW(read("k"), SecureStoreError);
    values.erase(part);
    EXPECT_THROW(read("k"), SecureStoreError);
}

TEST_F(PartedFixture, OperationsRunInTheOrderTheyWereAsked)
{
    // A remove asked after a write must not overtake it, nor the other way round.
    auto write1 = parted->write("k", QString(300, u'a'));
    auto remove1 = parted->remove("k");
    awaitTask(finished(std::move(write1)));
    awaitTask(finished(std::move(remove1)));
    EXPECT_TRUE(keys().isEmpty());

    auto remove2 = parted->remove("k");
    auto write2 = parted->write("k", QStringLiteral("kept"));
    awaitTask(finished(std::move(remove2)));
    awaitTask(finished(std::move(write2)));
    EXPECT_EQ(read("k"), "kept");
}

} // namespace
} // namespace secure_store_test
