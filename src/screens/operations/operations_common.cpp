/*
 * Helpers for the operations screens: joining texts, reporting writes that did not go through,
 * arranging form fields and reading lists again on a new firm day. The reading works through one
 * small object per list, which notes a new day in a flag and clears it once the list is read in
 * view. The form helpers change the form's own field layout, so the fields must already be in it.
 */
#include "screens/operations/operations_common.h"

#include "api/models/capabilities.h"
#include "money/firm_day_watch.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/pack/pack_form.h"
#include "theme/metrics.h"
#include "widgets/fields/field_box.h"
#include "widgets/layout_kit.h"
#include "widgets/list/data_list_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include "screens/pack/pack_errors.h"
#include "session/services.h"
#include "session/session_controller.h"

namespace orv::ops {

QString joinDot(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        // Only the test trims: {"A-1", " ", "Bek"} gives "A-1 · Bek", and a kept part keeps its
        // own spaces.
        if (!p.trimmed().isEmpty())
            kept << p;
    }
    return kept.join(QStringLiteral(" · "));
}

bool reportFailure(QWidget *context, const WriteReport &end)
{
    switch (end.end) {
    case WriteEnd::Done:
        return false;
    default:
        end.report(context);
        return true;
    }
}

QWidget *pairRow(PackForm &form, FieldBox *first, FieldBox *second)
{
    form.fields()->removeWidget(first);
    form.fields()->removeWidget(second);
    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    line->addWidget(first, 1, Qt::AlignTop);
    line->addWidget(second, 1, Qt::AlignTop);
    // The row is appended at the end, so it stands in the pair's place only if no field was added
    // after them.
    form.fields()->addWidget(row);
    return row;
}

void refitWhenShown(PackForm &form)
{
    QPointer<PackForm> f(&form);
    QTimer::singleShot(0, &form, [f] {
        if (!f)
            return;
        f->rebuild();
        // A shown dialog keeps its size unless told: it grows with its fields up to the form's cap.
        f->adjustSize();
    });
}

const Capabilities &capsOf(const Services &services)
{
    // Static, so the returned reference stays valid when there is no session.
    static const Capabilities none;
    return services.session ? services.session->caps() : none;
}

namespace {

// Reads a list again at the firm's new day: at once when it is in view, else when it is next shown.
class NewDayReader final : public QObject
{
public:
    explicit NewDayReader(DataListPageBase *list)
        : QObject(list)
        , m_list(list)
    {
        FirmDayWatch::follow(this, [this](const QDate &) {
            m_stale = true;
            readIfShown();
        });
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the list handles its own Show, so the read waits one event-loop
        // pass and checks visibility again.
        if (watched == m_list && event->type() == QEvent::Show && m_stale)
            QTimer::singleShot(0, this, [this] { readIfShown(); });
        return false;
    }

private:
    void readIfShown()
    {
        if (!m_stale || !m_list->isVisible())
            return;
        // Cleared before the read, so a day that turns meanwhile marks the list stale again.
        m_stale = false;
        spawn(m_list->reload(), "read a list as of the firm's new day");
    }

    DataListPageBase *m_list;
    bool m_stale = false;
};

} // namespace

void readAgainOnNewFirmDay(DataListPageBase *list)
{
    if (list)
        new NewDayReader(list);
}

} // namespace orv::ops
