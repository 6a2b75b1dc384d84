/*
 * Lists the requests to change posted entries under status tabs and opens the detail page of a
 * money entry from a row. A tab press ends in setStatus, which stores the status in m_status and
 * reloads the view; the loaded rows then go to build. There each request becomes a RequestRow, and
 * only a payment's row is given a tap handler. The tap goes through openEntry to runOpen, which
 * waits for the pushed page to close and then loads the list again.
 */
#include "screens/money/change_requests.h"

#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/money/entry_detail.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/back_row.h"
#include "widgets/empty_state.h"
#include "widgets/layout_kit.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orv {

namespace {

// A JSON null gives an empty string, so callers can join or compare the result without a null
// check of their own.
QString requestText(const Json &obj, const char *key)
{
    const Json &v = jr::at(obj, key);
    return v.is_null() ? QString() : jr::textForm(v);
}

// A text the server stored (a comment, a reason, a note): words in the reader's language when the
// server keeps it coded, else as it came.
QString requestWords(const Json &obj, const char *key)
{
    return readableText(requestText(obj, key));
}

// Text that does not parse as a date gives an empty string, so the row shows a blank rather than
// the raw value.
QString requestWhen(const Json &obj, const char *key)
{
    const auto t = Fmt::parseDate(requestText(obj, key));
    return t ? Fmt::dateTime(*t) : QString();
}

// Any status other than the three tested, an empty one included, falls through to the pending
// pill.
StatusPill *requestStatePill(const QString &status)
{
    if (status == QLatin1String("approved"))
        return new StatusPill(orv::tr("ec.st.approved"), Tone::Success, false, true);
    if (status == QLatin1String("rejected"))
        return new StatusPill(orv::tr("ec.st.rejected"), Tone::Danger, false, true);
    if (status == QLatin1String("expired"))
        return new StatusPill(orv::tr("ec.st.expired"), Tone::Neutral, false, true);
    return new StatusPill(orv::tr("ec.st.pending"), Tone::Warning, false, true);
}

// One request; a money entry's row reacts to a click.
class RequestRow final : public QWidget
{
public:
    // An empty onTap makes a passive row: both the hand cursor and the release handler depend on
    // it.
    RequestRow(const Json &r, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("ec-row-") + requestText(r, "id"));
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 10, 20, 10);
        row->setSpacing(Space::kXl);
        // Any action other than "delete" is shown as an edit.
        const bool del = requestText(r, "action") == QLatin1String("delete");
        auto *action = new QWidget;
        action->setFixedWidth(130);
        auto *actionRow = lay::row(action);
        actionRow->addWidget(new StatusPill(orv::tr(del ? "ec.actDelete" : "ec.actEdit"),
                                            del ? Tone::Danger : Tone::Warning, false, true));
        actionRow->addStretch(1);
        row->addWidget(action, 0, Qt::AlignTop);

        auto *main = new QVBoxLayout;
        main->setSpacing(Space::kXxs);
        main->addWidget(new PlainLabel(changeRequestEntity(r), Tx::bodyStrong()));
        main->addWidget(new PlainLabel(orv::tr("ec.col.reason") + QStringLiteral(": ") + requestWords(r, "reason"),
                                       Tx::caption()));
        const Json &payload = jr::at(r, "payload");
        // The proposed values are listed as pairs: {"comment": "rent"} reads "comment = rent", and
        // further pairs follow after a comma. A payload that is empty or not an object adds no
        // line.
        if (payload.is_object() && !payload.empty()) {
            QStringList parts;
            for (auto it = payload.begin(); it != payload.end(); ++it)
                parts << QString::fromStdString(it.key()) + QStringLiteral(" = ") + readableText(jr::textForm(it.value()));
            auto *p = new PlainLabel(parts.join(QStringLiteral(", ")), Tx::caption());
            p->setObjectName(QStringLiteral("ec-payload"));
            main->addWidget(p);
        }
        row->addLayout(main, 3);

        auto *who = new QVBoxLayout;
        who->setSpacing(Space::kXxs);
        who->addWidget(new PlainLabel(orv::tr("ec.col.creator") + QStringLiteral(": ") + requestText(r, "creator_name"),
                                      Tx::body()));
        who->addWidget(new PlainLabel(requestWhen(r, "created_at"), Tx::caption()));
        row->addLayout(who, 2);

        auto *state = new QWidget;
        state->setFixedWidth(120);
        auto *stateRow = lay::row(state);
        auto *pill = requestStatePill(requestText(r, "status"));
        pill->setObjectName(QStringLiteral("ec-state"));
        stateRow->addWidget(pill);
        stateRow->addStretch(1);
        row->addWidget(state, 0, Qt::AlignTop);

        QString decision;
        // The decision time, not the status, tells whether there is a decision to show. Without
        // one the label is still added, empty, so the columns of all rows keep the same
        // proportions.
        if (!jr::at(r, "decided_at").is_null()) {
            decision = requestText(r, "decided_by_name") + QStringLiteral(" · ") + requestWhen(r, "decided_at");
            const QString note = requestWords(r, "decided_note");
            if (!note.isEmpty())
                decision += u'\n' + note;
        }
        auto *d = new PlainLabel(decision, Tx::caption());
        d->setObjectName(QStringLiteral("ec-decision"));
        row->addWidget(d, 2);
    }

protected:
    // Acts on release and only inside the row, so a press that is dragged out of the row does
    // nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The tap runs from a local copy: the callable stays alive during its own call even if
            // the tap leads to this row, and m_onTap with it, being deleted.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Without an entity object only the id is left to show: "#12" for a payment, the stock word and
// "#12" for any other type. With one, a payment reads as number and amount, and its comment
// follows only when it is not empty.
QString changeRequestEntity(const Json &r)
{
    const Json &entity = jr::at(r, "entity");
    const QString id = requestText(r, "entity_id");
    if (requestText(r, "entity_type") == QLatin1String("payments")) {
        if (!entity.is_object())
            return QStringLiteral("#") + id;
        QString text = requestText(entity, "number") + QStringLiteral(" · ") + requestText(entity, "amount");
        const QString comment = requestWords(entity, "comment");
        if (!comment.isEmpty())
            text += QStringLiteral(" · ") + comment;
        return text;
    }
    QString text = orv::tr("ec.stock") + QStringLiteral(" #") + id;
    if (entity.is_object())
        text += QStringLiteral(": ") + requestText(entity, "material_code") + u' ' +
                requestText(entity, "material_name") + QStringLiteral(" · ") + requestText(entity, "quantity") +
                u' ' + requestText(entity, "material_unit");
    return text;
}

EntryChangesScreen::EntryChangesScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("entry-changes"));
    OrvApi *api = services.api;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXl, Space::kPage, Space::kPage);
    column->setSpacing(Space::kXl);
    column->addWidget(new BackRow, 0, Qt::AlignLeft);

    auto *box = new QWidget;
    auto *inner = lay::column(box, 0);
    // The handler below gets only an index, so the order here must match its values array. The
    // empty string stands for the tab that shows all.
    auto *tabs = new SegmentTabs<QString>(
        {{QStringLiteral("pending"), orv::tr("ec.st.pending")},
         {QStringLiteral("approved"), orv::tr("ec.st.approved")},
         {QStringLiteral("rejected"), orv::tr("ec.st.rejected")},
         {QString(), orv::tr("ec.tab.all")}},
        QStringLiteral("pending"), {}, true);
    tabs->setObjectName(QStringLiteral("ec-tabs"));
    SegmentTabs<QString> *tabsPtr = tabs;
    connect(tabs, &SegmentTabsBase::segmentPressed, this, [this, tabsPtr](int index) {
        const QString values[] = {QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("rejected"),
                                  QString()};
        // The array has four elements, so only 0 to 3 may index it.
        if (index < 0 || index > 3)
            return;
        tabsPtr->setSelected(values[index]);
        // Index 1 asks for "approved"; index 3 holds the empty string, which becomes nullopt and
        // so asks with no status.
        setStatus(values[index].isEmpty() ? std::nullopt : std::optional<QString>(values[index]));
    });
    inner->addWidget(new PanelHeader(orv::tr("ec.title"), orv::tr("ec.sub"), tabs));
    // The loader captures this rather than a status, so each load asks for whatever m_status holds
    // at that moment.
    m_view = new AsyncView<std::vector<Json>>(
        [this, api] { return api->entryChanges(m_status); },
        [this](const std::vector<Json> &rows, std::function<void()>) { return build(rows); });
    inner->addWidget(m_view);
    column->addWidget(new Panel(box));
    column->addStretch(1);
}

EntryChangesScreen::~EntryChangesScreen() = default;

// The status must be stored before the reload starts, because the loader reads it. The tabs are
// not moved from here; their press handler selects the segment itself.
void EntryChangesScreen::setStatus(std::optional<QString> status)
{
    m_status = std::move(status);
    spawn(m_view->reload(), "reload the change requests");
}

QWidget *EntryChangesScreen::build(const std::vector<Json> &rows)
{
    if (rows.empty())
        return new EmptyState(false, orv::tr("ec.empty"), {}, true);
    auto *list = new QWidget;
    auto *column = lay::column(list, 0);
    for (const Json &r : rows) {
        std::function<void()> tap;
        // For other entity types tap stays empty, which makes the row passive. The id is captured
        // by value, as r belongs to the view's data.
        if (requestText(r, "entity_type") == QLatin1String("payments")) {
            const qint64 id = jr::i(jr::at(r, "entity_id"), 0);
            tap = [this, id] { openEntry(id); };
        }
        column->addWidget(new RequestRow(r, std::move(tap)));
    }
    return list;
}

void EntryChangesScreen::openEntry(qint64 id)
{
    spawn(runOpen(id), "open a money entry from the change requests");
}

// The screen may be gone by the time the pushed page closes, so self is checked before m_view is
// used. The page's result is not looked at: the list reloads whether or not the entry was changed.
QCoro::Task<> EntryChangesScreen::runOpen(qint64 id)
{
    QPointer<EntryChangesScreen> self(this);
    co_await pushPageRaw(this, orv::tr("btn.details"), new MoneyDetailScreen(m_services, id));
    if (self)
        co_await m_view->reload();
}

} // namespace orv
