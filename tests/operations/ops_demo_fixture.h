#pragma once

#include "api/demo/demo_frame.h"
#include "api/write_key_wire.h"
#include "demo_raw_key.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/cash_handovers.h"
#include "api/models/capabilities.h"
#include "api/models/debts.h"
#include "gate.h"
#include "screens/pack/pack_form.h"
#include "signed_in_demo.h"
#include "widgets/btn.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace orv::test {

// The demo server where the signed-in user may also record cash handovers. The demo gives that right
// to cashiers only, so this server grants it to every user and keeps the new handover as the demo
// keeps its own: the same checks, numbering and table, without the permission check.
class RecordingDemo final : public FakeOrvApi
{
public:
    template<class... Args>
    explicit RecordingDemo(Args &&...args)
        : FakeOrvApi(std::forward<Args>(args)...)
    {
        frame().grantedToAll.append(QStringLiteral("accounting.handover.create"));
    }

    QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) override
    {
        auto asking = FakeOrvApi::capabilities(std::move(deviceUid));
        Capabilities caps = co_await std::move(asking);
        caps.permissions.append(QStringLiteral("accounting.handover.create"));
        co_return caps;
    }

    QCoro::Task<CashHandover> createHandover(HandoverDraft draft, WriteKey key) override
    {
        auto waiting = frame().wait();
        co_await std::move(waiting);
        DemoFrame &d = frame();
        demoPackSeed(d);
        ++creates;
        const Json request = demoRequest(draft);
        co_return d.idempotent<CashHandover>(wireText(key), request, [&d, &draft]() {
            if (!draft.amount.isPositive())
                throw demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"),
                                     QStringLiteral("INVALID_AMOUNT"));
            const Counterparty *customer = d.ledger.customer(draft.customerId);
            if (!customer)
                throw demoPackInvalid(QStringLiteral("customer_id"), QStringLiteral("Mijozni tanlang"),
                                     QStringLiteral("CUSTOMER_REQUIRED"));
            DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
            CashHandover h;
            h.id = d.pack.nextId();
            h.number = QStringLiteral("NT-%1").arg(qint64(d.pack.handovers.raw(orv::test::raw()).size()) + 101, 5, 10, QLatin1Char('0'));
            h.holder = Ref{d.me().id, d.me().name};
            h.customer = Ref{customer->id, customer->name};
            if (draft.orderId)
                for (const FakeOrder &o : d.ledger.orders)
                    if (o.id == *draft.orderId)
                        h.order = Ref{o.id, o.number};
            h.amount = draft.amount;
            h.receivedAt = draft.receivedAt;
            h.comment = draft.comment;
            h.debtPolicy = QStringLiteral("on_accept");
            d.pack.handovers.raw(orv::test::raw()).push_back(h);
            d.pack.event(QStringLiteral("handover.create"));
            return h;
        });
    }

    // Members laid over the meta of every handovers list answer (a server that overrides the
    // capabilities there).
    Json handoverMeta = Json::object();

    QCoro::Task<Paged<CashHandover>> cashHandovers(ListQuery query) override
    {
        auto asking = FakeOrvApi::cashHandovers(std::move(query));
        Paged<CashHandover> page = co_await std::move(asking);
        for (auto it = handoverMeta.begin(); it != handoverMeta.end(); ++it)
            page.meta[it.key()] = it.value();
        co_return page;
    }

    // A customer's debt answer waits for its gate when the test holds one (the test owns the gates).
    std::map<qint64, Gate *> debtGates;

    QCoro::Task<CustomerDebtDetail> customerDebt(qint64 customerId) override
    {
        if (const auto it = debtGates.find(customerId); it != debtGates.end()) {
            auto waiting = it->second->wait();
            co_await std::move(waiting);
        }
        auto asking = FakeOrvApi::customerDebt(customerId);
        CustomerDebtDetail detail = co_await std::move(asking);
        co_return detail;
    }

    // Every call that reached the server, refused ones too.
    int creates = 0;

    // Rejections as they were sent (key, reason); the first `loseRejects` of them are lost on the way
    // (the server never sees them) and end as a time-out.
    std::vector<std::pair<QString, QString>> rejects;
    int loseRejects = 0;

    QCoro::Task<CashHandover> rejectHandover(qint64 id, WriteKey key, QString reason) override
    {
        rejects.emplace_back(wireText(key), reason);
        if (loseRejects > 0) {
            --loseRejects;
            throw ApiError(QStringLiteral("TIMEOUT"), QString(), 0);
        }
        auto doing = FakeOrvApi::rejectHandover(id, std::move(key), reason);
        CashHandover done = co_await std::move(doing);
        co_return done;
    }
};

// A signed-in user of the demo server on 18 March 2026 at 10:30 and a window with a page stack the
// operations screens stand in.
class OpsDemoTest : public SignedInDemoTest<RecordingDemo>
{
protected:
    OpsDemoTest() { windowSize = QSize(1366, 800); }

    // Presses a button of the kit or a plain one, by its key, under `root`, and lets what it posted run.
    static void click(QWidget *root, const QString &key)
    {
        SignedInDemoTest::click(root, key);
        settle();
    }

    static PackForm *form() { return waitDialog<PackForm>(); }

    // Types into a line edit as a user does (each key an edit).
    static void type(QWidget *root, const QString &key, const QString &text)
    {
        auto *edit = root ? root->findChild<QLineEdit *>(key) : nullptr;
        if (!edit) {
            // A kit field whose editor is inside it.
            QWidget *field = root ? root->findChild<QWidget *>(key) : nullptr;
            edit = field ? field->findChild<QLineEdit *>() : nullptr;
        }
        ASSERT_NE(edit, nullptr) << key.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        settle();
    }

    // Searches a counterparty field for `text` and picks the match with the id `id`.
    static void pickCounterparty(QWidget *root, const QString &key, const QString &text, qint64 id)
    {
        auto *field = root ? root->findChild<CounterpartyField *>(key) : nullptr;
        ASSERT_NE(field, nullptr) << key.toStdString();
        // Names hold letters outside ASCII, which key clicks cannot type.
        field->searchField()->setText(text);
        int index = -1;
        ASSERT_TRUE(waitUntil([field, id, &index] {
            if (field->isLoading())
                return false;
            for (int i = 0; i < int(field->options().size()); ++i)
                if (field->options()[std::size_t(i)].id == id)
                    index = i;
            return index >= 0;
        })) << text.toStdString();
        field->pick(index);
        settle();
        ASSERT_TRUE(field->value().has_value());
        ASSERT_EQ(field->value()->id, id);
    }

    // The error line under the field box of `key`, or empty.
    static QString fieldError(QWidget *root, const QString &childKey)
    {
        QWidget *child = root ? root->findChild<QWidget *>(childKey) : nullptr;
        for (QWidget *w = child; w; w = w->parentWidget())
            if (auto *box = qobject_cast<FieldBox *>(w))
                return box->showsError() ? box->shownLine() : QString();
        return QString();
    }

    // Answers an open reason dialog with `reason`.
    static void giveReason(const QString &reason)
    {
        auto *dialog = waitDialog<ReasonDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setPlainText(reason);
        click(dialog, QStringLiteral("dialog-confirm"));
    }

    FakeData &ledger() { return api.frame().ledger; }
};

} // namespace orv::test
