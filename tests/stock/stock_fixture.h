#pragma once

#include "../screens/period_demo_fixture.h"
#include "api/api_error.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/write_key_wire.h"
#include "gate.h"

#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QLineEdit>

namespace orv::test {

// The demo server whose answers to new suppliers can be lost after the server took them, the way a
// connection that drops after the request loses them.
class LossyDemoApi final : public FakeOrvApi
{
public:
    using FakeOrvApi::FakeOrvApi;

    int answersToLose = 0;
    QStringList keysSeen;
    std::vector<SupplierDraft> draftsSent;

    // A slow registry: while held, every tax-number lookup waits for the gate (in the order asked).
    bool holdLookups = false;
    Gate lookupGate;
    QStringList lookedUp;

    QCoro::Task<InnInfo> lookupInn(QString inn) override
    {
        lookedUp << inn;
        if (holdLookups)
            co_await lookupGate.wait();
        InnInfo info = co_await FakeOrvApi::lookupInn(inn);
        co_return info;
    }

    QCoro::Task<Counterparty> createSupplierKeyed(SupplierDraft draft, WriteKey idempotencyKey) override
    {
        keysSeen << wireText(idempotencyKey);
        draftsSent.push_back(draft);
        Counterparty created = co_await FakeOrvApi::createSupplierKeyed(std::move(draft), std::move(idempotencyKey));
        if (answersToLose > 0) {
            --answersToLose;
            throw ApiError(QStringLiteral("NETWORK"), QStringLiteral("connection closed"), 0);
        }
        co_return created;
    }

    // Prices sent, and a refusal the next one meets instead of the server's work. While prices are
    // held, each waits for the gate (the test opens it) before it is answered.
    int pricesSent = 0;
    std::optional<ApiError> priceRefusal;
    bool holdPrices = false;
    Gate priceGate;

    QCoro::Task<QString> priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines, double vatPercent) override
    {
        ++pricesSent;
        if (holdPrices) {
            co_await priceGate.wait();
        }
        if (priceRefusal) {
            const ApiError refusal = *priceRefusal;
            priceRefusal.reset();
            co_await frame().wait();
            throw refusal;
        }
        QString status = co_await FakeOrvApi::priceSupply(supplyId, std::move(lines), vatPercent);
        co_return status;
    }
};

// The demo on 18 March 2026 at 10:30 as its accountant, with the lossy supplier create.
class StockDemoTest : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        services.api = &lossy;
        signInLossy(QStringLiteral("zevardor"));
    }

    void signInLossy(const QString &login)
    {
        awaitTask(finished(lossySession.start()));
        awaitTask(finished(lossySession.login(login, DemoOptions().password)));
        if (lossySession.stage() == SessionStage::PinSetup)
            awaitTask(finished(lossySession.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (lossySession.stage() == SessionStage::Locked)
            awaitTask(lossySession.unlock(QStringLiteral("284719")));
        ASSERT_EQ(lossySession.stage(), SessionStage::Unlocked);
        services.session = &lossySession;
    }

    static void type(QWidget *root, const QString &key, const QString &text)
    {
        auto *edit = root->findChild<QLineEdit *>(key);
        ASSERT_NE(edit, nullptr) << key.toStdString();
        ASSERT_FALSE(edit->isReadOnly()) << key.toStdString();
        // As typed: QTest cannot type every letter of the texts (ʻ), so the edit signal goes as
        // a keystroke would send it.
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    LossyDemoApi lossy{demoOptions(&clock)};
    MemorySecureStore lossyStore;
    SessionController lossySession{lossy, lossyStore};
};

} // namespace orv::test
