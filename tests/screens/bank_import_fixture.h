#pragma once

#include "api/api_error.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/capabilities.h"
#include "api/paged.h"
#include "api/write_key_wire.h"
#include "fake_platform.h"
#include "platform/file_pick.h"
#include "platform/file_saving.h"
#include "platform/spawn.h"
#include "screens/bank/import/bank_import_screen.h"
#include "signed_in_demo.h"
#include "widgets/btn.h"
#include "widgets/fields/select_field.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <source_location>
#include <stdexcept>

namespace orv::test {

// The file dialog of a test: answers each pick with the next scripted file, nothing (cancelled) or a
// failure of the dialog itself.
class ScriptedFilePick final : public FilePick
{
public:
    struct Answer
    {
        std::optional<PickedFile> file;
        bool fails = false;
    };
    std::deque<Answer> answers;
    int calls = 0;

    QCoro::Task<std::optional<PickedFile>> pick() override
    {
        ++calls;
        Answer a = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (a.fails)
            throw std::runtime_error("no file dialog");
        co_return a.file;
    }

    void willGive(const QString &name, const QByteArray &bytes)
    {
        PickedFile f;
        f.name = name;
        f.bytes = bytes;
        f.size = bytes.size();
        answers.push_back({f, false});
    }
};

inline QByteArray utf8Lines(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// The demo server with a few bank writes answered otherwise: an operation named in `held` is queued
// for a second person's approval (answer 202) and changes nothing; a settlement is recorded as sent and
// answered with the line as it stands, since the demo has no transit accounts. `transit` switches the
// bank feature's transit flag on and `extraSuggestions` come before the demo's own.
class BankDemoApi : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;

    struct Settlement
    {
        qint64 lineId = 0;
        Money fee;
        Money gross;
        QString key;
        qint64 transitAccountId = 0;
    };

    std::set<QString> held;
    bool transit = false;
    std::vector<MatchSuggestion> extraSuggestions;
    std::vector<Settlement> settlements;
    // The idempotency keys of the writes answered 202, in order.
    QStringList heldKeys;
    // The idempotency keys every upload was sent with, in order.
    QStringList uploadKeys;

    QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) override
    {
        Capabilities caps = co_await FakeOrvApi::capabilities(std::move(deviceUid));
        if (transit) {
            Feature bank = caps.features.valueOr(QStringLiteral("bank"), Feature{});
            bank.flags.insert(QStringLiteral("transit"), true);
            caps.features.insert(QStringLiteral("bank"), bank);
        }
        co_return caps;
    }

    QCoro::Task<std::vector<MatchSuggestion>> bankLineSuggestions(qint64 id) override
    {
        std::vector<MatchSuggestion> out = extraSuggestions;
        const std::vector<MatchSuggestion> own = co_await FakeOrvApi::bankLineSuggestions(id);
        out.insert(out.end(), own.begin(), own.end());
        co_return out;
    }

    QCoro::Task<BankImport> createBankImport(qint64 bankAccountId, QByteArray bytes, QString fileName,
                                             QString format, WriteKey idempotencyKey) override
    {
        uploadKeys << wireText(idempotencyKey);
        co_return co_await FakeOrvApi::createBankImport(bankAccountId, std::move(bytes), std::move(fileName),
                                                        std::move(format), std::move(idempotencyKey));
    }

    QCoro::Task<BankImport> commitBankImport(qint64 id, bool acceptPartial, WriteKey idempotencyKey) override
    {
        co_await holdIf(QStringLiteral("commitBankImport"), wireText(idempotencyKey));
        co_return co_await FakeOrvApi::commitBankImport(id, acceptPartial, std::move(idempotencyKey));
    }

    QCoro::Task<BankLine> postBankLine(qint64 id, BankPostDraft draft, WriteKey idempotencyKey) override
    {
        co_await holdIf(QStringLiteral("postBankLine"), wireText(idempotencyKey));
        co_return co_await FakeOrvApi::postBankLine(id, std::move(draft), std::move(idempotencyKey));
    }

    QCoro::Task<BankLine> settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                         WriteKey idempotencyKey, qint64 transitAccountId) override
    {
        co_await holdIf(QStringLiteral("settleBankLine"), wireText(idempotencyKey));
        settlements.push_back({id, feeAmount, grossAmount, wireText(idempotencyKey), transitAccountId});
        co_return co_await FakeOrvApi::bankLine(id);
    }

private:
    // Enters the demo's frame as the operation that calls it (its access rule is checked), then holds
    // the write for approval when the test asks.
    QCoro::Task<void> holdIf(QString operation, QString key,
                             std::source_location where = std::source_location::current())
    {
        co_await frame().wait(where);
        if (!held.contains(operation))
            co_return;
        heldKeys << key;
        Json approval = Json::object();
        approval["id"] = 901;
        approval["kind"] = operation.toStdString();
        approval["status"] = "pending";
        throw PendingApproval(approval, 901, operation);
    }
};

// A signed-in director on the demo server, a window with a page stack and a scripted file dialog.
class ImportOnTheDemo : public SignedInDemoTest<BankDemoApi>
{
protected:
    ImportOnTheDemo()
        : SignedInDemoTest(L10n::lang())
    {
        services.saveToDownloads = platformSaver();
    }

    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        signIn(login);
        // The seeded statement comes with the first bank read; take it now so counts start after it.
        if (seedStatements)
            awaitTask(api.bankLines(ListQuery()));
        else
            api.frame().closing.seeded = true;
        showRoot(new QWidget);
    }

    // Opens the wizard as a page; `result` gets its page result when it closes.
    BankImportScreen *openWizard(std::optional<qint64> importId = std::nullopt)
    {
        result.reset();
        spawn(capture(stack->root(), &services, importId, pick, &result), "open wizard");
        settle();
        auto *screen = qobject_cast<BankImportScreen *>(stack->top());
        EXPECT_NE(screen, nullptr);
        if (screen)
            screen->setPollInterval(std::chrono::milliseconds(20));
        // The accounts have loaded once an account is chosen.
        EXPECT_TRUE(waitUntil([&] { return !screen || !accountsLoading(screen); }));
        return screen;
    }

    static bool accountsLoading(BankImportScreen *screen)
    {
        if (screen->step() != 1)
            return false;
        auto *accounts = screen->findChild<SelectField<qint64> *>(QStringLiteral("imp-account"));
        return !accounts || accounts->options().empty();
    }

    static QCoro::Task<> capture(QWidget *host, Services *svc, std::optional<qint64> id,
                                 std::shared_ptr<FilePick> p, std::optional<bool> *out)
    {
        const bool r = co_await BankImportScreen::open(host, *svc, id, std::move(p));
        *out = r;
    }

    static void click(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<Btn *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
    }

    static Btn *button(QWidget *root, const QString &key) { return root->findChild<Btn *>(key); }

    // Picks `bytes` as `name` and uploads it to the first account; waits for the answer.
    void pickAndUpload(BankImportScreen *screen, const QString &name, const QByteArray &bytes)
    {
        pick->willGive(name, bytes);
        click(screen, QStringLiteral("imp-pick"));
        ASSERT_TRUE(waitUntil([&] { return pick->answers.empty(); }));
        settle();
        if (auto *b = button(screen, QStringLiteral("imp-upload")); b && !b->isEnabled()) {
            auto *l = screen->findChild<QLabel *>(QStringLiteral("imp-file-name"));
            ADD_FAILURE() << "upload disabled; file " << (l ? l->text().toStdString() : "?") << "; error "
                          << screen->errorText().value_or(QString()).toStdString() << "; busy "
                          << screen->isBusy();
        }
        click(screen, QStringLiteral("imp-upload"));
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        settle();
    }

    int lineCount() { return int(api.frame().closing.lines.size()); }

    FakePlatform platform;
    std::shared_ptr<ScriptedFilePick> pick = std::make_shared<ScriptedFilePick>();
    std::optional<bool> result;
    bool seedStatements = true;
    QString login = QStringLiteral("zevardor");
};

} // namespace orv::test
