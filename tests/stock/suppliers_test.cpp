#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/debts.h"
#include "screens/customers/inn_autofill.h"
#include "screens/money/money_form.h"
#include "screens/suppliers/supplier_detail.h"
#include "screens/suppliers/supplier_form.h"
#include "screens/suppliers/suppliers_screen.h"
#include "platform/spawn.h"
#include "shell/page_stack.h"
#include "stock_fixture.h"
#include "widgets/list/data_list_page.h"
#include "widgets/async_view.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/stat_tile.h"

namespace suppliers_test {

using namespace orv;
using namespace orv::test;

InnInfo registryAnswer(std::initializer_list<std::pair<const char *, const char *>> values)
{
    Json j = Json::object();
    for (const auto &[k, v] : values)
        j[k] = v;
    return InnInfo::fromJson(j);
}

TEST(SupplierFormModel, ARegistryAnswerFillsAndLocksWhatItKnows)
{
    const struct
    {
        const char *name;
        InnInfo answer;
        QString typedPhone;
        QStringList wantLocked;
        QString wantName, wantDirector, wantPhone;
    } cases[] = {
        {"everything",
         registryAnswer({{"company_name", "Yangi Bosma"},
                         {"address", "Toshkent"},
                         {"oked", "18120"},
                         {"director_last_name", "Qodirov"},
                         {"director_first_name", "Jamshid"},
                         {"director_patronymic", "Anvarovich"},
                         {"phone", "+998712345678"}}),
         QString(),
         {"address", "director", "name", "oked"},
         "Yangi Bosma",
         "Qodirov Jamshid Anvarovich",
         "+998712345678"},
        {"a typed phone stays", registryAnswer({{"company_name", "A"}, {"phone", "+998711111111"}}),
         QStringLiteral("+998 90 000"), {"name"}, "A", "", "+998 90 000"},
        {"no director, no name: both editable", registryAnswer({{"oked", "1"}, {"director_first_name", "  "}}),
         QString(), {"oked"}, "", "", ""},
    };
    for (const auto &c : cases) {
        SupplierFormModel m;
        m.texts[QStringLiteral("phone")] = c.typedPhone;
        m.applyInn(c.answer);
        QStringList locked(m.locked.begin(), m.locked.end());
        locked.sort();
        EXPECT_EQ(locked, c.wantLocked) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("name")), c.wantName) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("director")), c.wantDirector) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("phone")), c.wantPhone) << c.name;
        EXPECT_FALSE(locked.contains(QStringLiteral("phone"))) << c.name << ": the phone is never locked";
        EXPECT_TRUE(m.verified) << c.name;
    }
}

TEST(SupplierFormModel, AChangedTaxNumberTakesBackOnlyWhatTheRegistryFilled)
{
    SupplierFormModel m;
    m.texts[QStringLiteral("bank")] = QStringLiteral("Kapitalbank");
    m.texts[QStringLiteral("inn")] = QStringLiteral("301234567");
    m.applyInn(registryAnswer({{"company_name", "Yangi Bosma"}, {"address", "Toshkent"}}));
    ASSERT_TRUE(m.draft().innVerified);

    m.applyInn(std::nullopt);
    EXPECT_TRUE(m.locked.isEmpty());
    EXPECT_FALSE(m.verified);
    EXPECT_EQ(m.texts.value(QStringLiteral("name")), QString());
    EXPECT_EQ(m.texts.value(QStringLiteral("address")), QString());
    EXPECT_EQ(m.texts.value(QStringLiteral("bank")), QStringLiteral("Kapitalbank"));
    const Json body = m.draft().toJson();
    EXPECT_FALSE(body.contains("inn_verified")) << body.dump();
    EXPECT_EQ(body.dump(), R"({"name":"","inn":"301234567","bank":"Kapitalbank"})");
}

TEST(SupplierFormModel, ANewerAnswerUnlocksWhatItDoesNotFill)
{
    SupplierFormModel m;
    m.applyInn(registryAnswer({{"company_name", "A"}, {"oked", "1"}}));
    m.applyInn(registryAnswer({{"company_name", "B"}}));
    EXPECT_EQ(QStringList(m.locked.begin(), m.locked.end()), QStringList{QStringLiteral("name")});
    EXPECT_EQ(m.texts.value(QStringLiteral("oked")), QStringLiteral("1")) << "kept, editable again";
}

class SupplierFormOnDemo : public StockDemoTest
{
protected:
    SupplierFormScreen *form = nullptr;
    std::optional<Counterparty> result;
    bool closed = false;

    void openForm()
    {
        showRoot(new QWidget);
        form = new SupplierFormScreen(services);
        spawn(
            [](SupplierFormOnDemo *t, QWidget *root, SupplierFormScreen *page) -> QCoro::Task<> {
                t->result = co_await pushPage<Counterparty>(root, QStringLiteral("new"), page);
                t->closed = true;
            }(this, stack->root(), form),
            "push the form");
        settle();
    }

    qint64 suppliersNamed(const QString &name)
    {
        qint64 n = 0;
        for (const Counterparty &c : lossy.frame().ledger.suppliers)
            n += c.name == name ? 1 : 0;
        return n;
    }
};

TEST_F(SupplierFormOnDemo, ALostAnswerCreatesTheSupplierOnceAndKeepsTheTyping)
{
    openForm();
    type(form, QStringLiteral("sf-name"), QStringLiteral("Qogʻoz Savdo Plus"));
    type(form, QStringLiteral("sf-bank"), QStringLiteral("Kapitalbank"));
    lossy.answersToLose = 1;

    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return form->findChild<InfoBanner *>(QStringLiteral("sf-error")) != nullptr; }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(),
              QStringLiteral("Qogʻoz Savdo Plus"));
    EXPECT_TRUE(form->field(QStringLiteral("name"))->isReadOnly())
        << "after an unclear end only the same supplier may go again";
    EXPECT_EQ(suppliersNamed(QStringLiteral("Qogʻoz Savdo Plus")), 1) << "the server took the first send";

    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, QStringLiteral("Qogʻoz Savdo Plus"));
    EXPECT_EQ(suppliersNamed(QStringLiteral("Qogʻoz Savdo Plus")), 1) << "the second send was the first one again";
    ASSERT_EQ(lossy.keysSeen.size(), 2);
    EXPECT_EQ(lossy.keysSeen[0], lossy.keysSeen[1]);
    EXPECT_FALSE(lossy.keysSeen[0].isEmpty());
}

TEST_F(SupplierFormOnDemo, TwoQuickPressesSendOnce)
{
    openForm();
    type(form, QStringLiteral("sf-name"), QStringLiteral("Ikki Bosish MChJ"));
    auto first = form->save();
    auto second = form->save();
    awaitTask(finished(std::move(first)));
    awaitTask(finished(std::move(second)));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(lossy.keysSeen.size(), 1);
    EXPECT_EQ(suppliersNamed(QStringLiteral("Ikki Bosish MChJ")), 1);
}

TEST_F(SupplierFormOnDemo, ARefusalShowsItsFieldErrorsAndAFixedSaveClearsThem)
{
    openForm();
    type(form, QStringLiteral("sf-name"), QStringLiteral("A"));
    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return form->findChild<InfoBanner *>(QStringLiteral("sf-error")) != nullptr; }));
    FieldBox *nameBox = form->box(QStringLiteral("name"));
    ASSERT_NE(nameBox, nullptr);
    EXPECT_TRUE(nameBox->showsError());
    EXPECT_FALSE(form->field(QStringLiteral("name"))->isReadOnly()) << "a refusal frees the inputs";
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QStringLiteral("A"));

    type(form, QStringLiteral("sf-name"), QStringLiteral("Aniq Nom MChJ"));
    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(result->name, QStringLiteral("Aniq Nom MChJ"));
}

TEST_F(SupplierFormOnDemo, ARegistryLookupFillsTheFormAndMarksTheDraftVerified)
{
    openForm();
    type(form, QStringLiteral("cf-inn"), QStringLiteral("301234567"));
    ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
    settle();
    EXPECT_TRUE(form->field(QStringLiteral("name"))->isReadOnly());
    EXPECT_FALSE(form->field(QStringLiteral("phone"))->isReadOnly());
    EXPECT_FALSE(form->field(QStringLiteral("bank"))->isReadOnly());
    const Json body = form->model().draft().toJson();
    EXPECT_EQ(jr::s(jr::at(body, "name")), QStringLiteral("\"Yangi Bosma Uy\" MChJ"));
    EXPECT_TRUE(jr::at(body, "inn_verified").is_boolean());

    type(form, QStringLiteral("cf-inn"), QStringLiteral("30123456"));
    settle();
    EXPECT_FALSE(form->model().verified);
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QString());
    EXPECT_FALSE(form->field(QStringLiteral("name"))->isReadOnly());
}

// The tax number is the shared lookup field: digits in groups are looked up as nine digits, a failed
// lookup says so under the field, and a number with letters never leaves the form.
TEST_F(SupplierFormOnDemo, TheTaxNumberIsLookedUpAndCheckedAsNineDigits)
{
    const struct
    {
        const char *typed;
        bool verified;      // the registry filled the form
        bool failedLine;    // the line under the field tells to type by hand
        const char *sentInn; // what a save sends, or nullptr when the form stops it
    } cases[] = {
        {"301 234 567", true, false, "301234567"},
        {"501234567", false, true, "501234567"},
        {"12A456789", false, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        openForm();
        type(form, QStringLiteral("cf-inn"), QString::fromLatin1(c.typed));
        auto *field = form->findChild<InnAutofill *>();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !field->isBusy(); }));
        settle();
        EXPECT_EQ(form->model().verified, c.verified);
        EXPECT_EQ(field->shownLine().contains(orv::tr("acc.inn.manual")), c.failedLine) << field->shownLine().toStdString();
        if (!c.verified)
            type(form, QStringLiteral("sf-name"), QStringLiteral("Soliq Sinovi ") + QString::fromLatin1(c.typed));
        const auto sentBefore = lossy.keysSeen.size();
        click(form, QStringLiteral("sf-save"));
        if (c.sentInn) {
            ASSERT_TRUE(waitUntil([&] { return closed; }));
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->inn, QString::fromLatin1(c.sentInn));
        } else {
            settle();
            EXPECT_FALSE(closed);
            EXPECT_EQ(lossy.keysSeen.size(), sentBefore) << "nothing was sent";
            EXPECT_TRUE(field->box()->showsError());
            EXPECT_EQ(field->shownLine(), orv::tr("acc.inn.nine"));
        }
        closed = false;
        result.reset();
    }
}

class SuppliersOnDemo : public StockDemoTest
{
protected:
    SuppliersScreen *open(ShellController *withShell = nullptr)
    {
        auto *screen = new SuppliersScreen(services, withShell, SupplierHooks{});
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->findChild<StatTile *>(QStringLiteral("sup-tile-debt")) &&
                                           screen->findChild<StatTile *>(QStringLiteral("sup-tile-debt"))->amountText(); }));
        settle();
        return screen;
    }
};

TEST_F(SuppliersOnDemo, AnOpenFilterOpensTheCardAndItsCloseRefreshesTheList)
{
    const qint64 id = lossy.frame().ledger.suppliers.front().id;
    shell.open(QStringLiteral("suppliers"), ShellFilter{{QStringLiteral("open"), QString::number(id)}});
    SuppliersScreen *screen = open(&shell);
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    auto *card = qobject_cast<SupplierDetailScreen *>(stack->top());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->view()->hasData(); }));
    settle();
    EXPECT_EQ(card->view()->data()->summary.supplier.id, id);
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("sup-detail-pay")), nullptr);
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("suppliers"))) << "the filter is taken once";
    Q_UNUSED(screen);
}

TEST_F(SuppliersOnDemo, ANonNumericOpenOpensNothing)
{
    shell.open(QStringLiteral("suppliers"), ShellFilter{{QStringLiteral("open"), QStringLiteral("17x")}});
    open(&shell);
    settle();
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(SuppliersOnDemo, TheOverdueTileFiltersAndKeepsTheSearch)
{
    SuppliersScreen *screen = open();
    ListApply search;
    search.search = QStringLiteral("Qog");
    screen->controller().apply(search);
    settle();
    auto *overdue = screen->findChild<StatTile *>(QStringLiteral("sup-tile-overdue"));
    ASSERT_NE(overdue, nullptr);
    QTest::mouseClick(overdue, Qt::LeftButton, {}, overdue->rect().center());
    ASSERT_TRUE(waitUntil([&] {
        auto *t = screen->findChild<StatTile *>(QStringLiteral("sup-tile-overdue"));
        return t && t->isSelected();
    }));
    auto *list = screen->findChild<DataListPageBase *>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->query().filters.valueOr(QStringLiteral("due_state"), QString()), QStringLiteral("overdue"));
    EXPECT_EQ(list->query().search, QStringLiteral("Qog"));
    EXPECT_EQ(list->query().params.valueOr(QStringLiteral("as_of"), QString()), QStringLiteral("2026-03-18"));
}

// The demo server takes a tax number only as nine ASCII digits, for suppliers and customers alike.
TEST_F(SupplierFormOnDemo, TheDemoServerRefusesATaxNumberThatIsNotNineDigits)
{
    for (const char *inn : {"12A456789", "1234", "30A12B456"}) {
        SupplierDraft supplier;
        supplier.name = QStringLiteral("Server Sinovi");
        supplier.inn = QString::fromLatin1(inn);
        try {
            awaitTask(lossy.createSupplier(supplier));
            ADD_FAILURE() << "a supplier with the tax number " << inn << " was saved";
        } catch (const ApiError &e) {
            EXPECT_TRUE(e.fieldError(QStringLiteral("inn")).has_value()) << inn;
        }
        CustomerDraft customer;
        customer.type = QStringLiteral("company");
        for (const char *key : {"company_name", "director_last_name", "director_first_name", "bank_name",
                                "bank_account", "mfo", "address", "phone"})
            customer.fields.insert(QString::fromLatin1(key), QStringLiteral("x"));
        customer.fields.insert(QStringLiteral("inn"), QString::fromLatin1(inn));
        try {
            awaitTask(lossy.createCustomer(customer));
            ADD_FAILURE() << "a customer with the tax number " << inn << " was saved";
        } catch (const ApiError &e) {
            EXPECT_TRUE(e.fieldError(QStringLiteral("inn")).has_value()) << inn;
        }
    }
}

} // namespace suppliers_test
