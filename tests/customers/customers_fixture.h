#pragma once

#include "api/models/capabilities.h"
#include "instant_pages.h"
#include "screens/cashbook_fixture.h"
#include "shell/shell_controller.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QTest>

#include <vector>

namespace orv::test {

// A customer debt row as the server sends it.
inline Json customerDebtJson(qint64 id, const char *name, const char *debt, const char *overdue, qint64 days,
                             const Json &extra = Json::object())
{
    Json j = Json::object();
    j["customer"] = Json::object();
    j["customer"]["id"] = id;
    j["customer"]["name"] = name;
    j["customer"]["phone"] = "+998 90 111 22 33";
    j["debt"] = debt;
    j["advance"] = "0.00";
    j["overdue"] = overdue;
    j["due_today"] = "0.00";
    j["not_due"] = "0.00";
    j["days_overdue_max"] = days;
    j["open_orders"] = 2;
    j["manager"] = "Dilshod Karimov";
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

inline Json pageBody(const Json &rows, const Json &meta)
{
    Json body = Json::object();
    body["data"] = rows;
    body["meta"] = meta;
    return body;
}

// The scripted server and a window with a page stack, with a shell controller the screens listen to.
class CustomersTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        shell = new ShellController(true, &window);
    }

    // The shown widget of that key: pages and parts already replaced may wait for their deletion.
    template<class W> W *find(const QString &key) const
    {
        for (W *w : window.findChildren<W *>(key))
            if (w->isVisibleTo(&window))
                return w;
        return nullptr;
    }

    QWidget *top() const { return stack->top(); }

    // Clears the stack for the next case of a table: the pages over the root and the root go now.
    void clearStack()
    {
        stack->popToRoot();
        stack->setRoot(new QWidget);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    // A visible widget of that key in the window or in any open dialog.
    static QWidget *anyWidget(const QString &key)
    {
        for (QWidget *t : QApplication::topLevelWidgets()) {
            if (!t->isVisible())
                continue;
            if (t->objectName() == key)
                return t;
            for (QWidget *w : t->findChildren<QWidget *>(key))
                if (w->isVisible())
                    return w;
        }
        return nullptr;
    }

    // Clicks a widget by its key once the layout gave it a size.
    bool clickKey(const QString &key)
    {
        QWidget *w = nullptr;
        if (!waitUntil([&] {
                w = anyWidget(key);
                return w && w->isVisible() && w->width() > 0;
            }))
            return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
        return true;
    }

    static QString tileValue(StatTile *tile)
    {
        if (!tile)
            return QStringLiteral("<none>");
        if (tile->valueLine())
            return tile->valueLine()->text();
        return QStringLiteral("<amount>");
    }

    static QString tileCaption(StatTile *tile)
    {
        auto *caption = tile ? tile->findChild<PlainLabel *>(QStringLiteral("stat-caption")) : nullptr;
        return caption ? caption->text() : QString();
    }

    void enableFeature(const char *name, bool on = true)
    {
        Feature f;
        f.enabled = on;
        caps.features.insert(QString::fromLatin1(name), f);
        s.refreshCaps(caps);
    }

    ShellController *shell = nullptr;
    // Pushed pages are in place at once: no test waits out a transition.
    InstantPages instantPages;
};

} // namespace orv::test
