#include "screens/security/audit_log_section.h"

#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/security_records.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/kit_env_of.h"
#include "screens/security/security_texts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/clamped_text.h"
#include "widgets/free_text.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/plain_label.h"
#include "widgets/state_box.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

const char *const kAuditGroups[] = {"money", "cash", "bank", "expense", "payroll", "approval",
                                    "period", "export", "accounting", "auth"};

QCoro::Task<Paged<AuditLogRow>> loadAuditPage(OrvApi *api, ListQuery query)
{
    Paged<AuditLogRow> page = co_await api->auditLog(std::move(query));
    co_return page;
}

// The most lines an entry's details take: beyond them even a fact would be cut.
constexpr int kMostDetailLines = 6;
constexpr int kMaskIcon = 16;

// What one entry's details cell must show whole: its facts joined as the cell writes them, whether a
// comment follows them and whether the mask mark stands before them.
struct AuditFacts
{
    QString facts;
    bool freeText = false;
    bool masked = false;
};

// The lines `text` takes wrapped at `width`, as the clamped text wraps it.
int wrappedLines(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The audit log's rows are as tall as its entries' facts need at the width the details column has:
// every amount, name, day and number wraps onto the cell's lines and is read whole, and one line more
// shows the start of a comment typed with them (the rest behind "…"). All rows of a page stand equal,
// as every table's do, never lower than the user's row height. Read again when the page or the table's
// width changes (a rail opened or closed).
class AuditRowsFit final : public QObject
{
public:
    explicit AuditRowsFit(QObject *parent) : QObject(parent) {}

    // The row height the last fit asked for; 0 before the first.
    int height() const { return m_height; }

    void setPage(const Paged<AuditLogRow> &page)
    {
        m_rows.clear();
        for (const AuditLogRow &row : page.rows) {
            AuditFacts facts;
            QStringList parts;
            for (const AuditDetail &d : auditDetailEntries(row.details)) {
                if (d.freeText)
                    facts.freeText = true;
                else
                    parts << d.text;
            }
            facts.facts = parts.join(QStringLiteral(" \u00B7 "));
            facts.masked = row.hasMask();
            m_rows.push_back(std::move(facts));
        }
        fit();
    }

    void watch(OrvTableBase *table, std::function<int()> base)
    {
        m_table = table;
        m_base = std::move(base);
        if (table)
            table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once the resize is laid out: the table places its body after its own resize event.
        if (watched == m_table && event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    fit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit()
    {
        if (!m_table || m_table->columnInfos().empty() || !m_table->header())
            return;
        const std::vector<ColumnSpan> spans = OrvTableBase::spans(m_table->columnInfos(), m_table->header()->width());
        const int column = spans.back().width - 2 * OrvTableBase::kCellPad;
        const QFont font = Tx::cell().font();
        int lines = 1;
        for (const AuditFacts &row : m_rows) {
            const int width = column - (row.masked ? kMaskIcon + Space::kS : 0);
            lines = std::max(lines, wrappedLines(row.facts, font, width) + (row.freeText ? 1 : 0));
        }
        lines = std::min(lines, kMostDetailLines);
        m_height = int(std::ceil(QFontMetricsF(font).lineSpacing() * lines)) + Space::kXs;
        const int want = std::max(m_base ? m_base() : 0, m_height);
        if (m_table->rowHeight() == want)
            return;
        m_table->setRowHeight(want);
        // The table asks for room by its rows' height: the page lays it out anew.
        m_table->updateGeometry();
    }

    QPointer<OrvTableBase> m_table;
    std::function<int()> m_base;
    std::vector<AuditFacts> m_rows;
    int m_height = 0;
    bool m_pending = false;
};

QWidget *auditDetailsCell(const AuditLogRow &row)
{
    auto *box = new QWidget;
    // The details take the column's whole width; the table otherwise sizes a cell to its hint.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *line = lay::row(box, Space::kS);
    if (row.hasMask()) {
        auto *eye = new QLabel(box);
        eye->setObjectName(QStringLiteral("audit-masked"));
        eye->setPixmap(glyphIcon(Glyph::SearchOff, Pal::muted()).pixmap(kMaskIcon, kMaskIcon));
        eye->setToolTip(orv::tr("f2g.audit.masked"));
        line->addWidget(eye, 0, Qt::AlignTop);
    }
    // The facts (amounts, names, days, numbers) first and whole, on as many lines as the row holds
    // (AuditRowsFit makes it hold them); only the free text after them gives way to "…", the whole
    // text in the tooltip.
    QStringList texts;
    QStringList facts;
    for (const AuditDetail &d : auditDetailEntries(row.details)) {
        texts << d.text;
        if (!d.freeText)
            facts << d.text;
    }
    auto *text = wholeParts(new ClampedText(texts.join(QStringLiteral(" \u00B7 ")), Tx::cell(), kMostDetailLines, box),
                            facts);
    text->setObjectName(QStringLiteral("audit-details"));
    line->addWidget(text, 1);
    return box;
}

} // namespace

QString auditScopeOf(const AuditAccess &access, const Json *meta)
{
    if (meta) {
        const Json &scope = jr::at(*meta, "scope");
        if (scope.is_string())
            return QString::fromStdString(scope.get<std::string>());
    }
    return access.scope;
}

AuditLogSection::AuditLogSection(OrvApi &api, const KitEnv &env, AuditAccess access, QWidget *parent)
    : QWidget(parent)
    , m_access(std::move(access))
{
    setObjectName(QStringLiteral("audit-section"));
    auto *col = lay::column(this);
    if (!m_access.view) {
        auto *box = new StateBox(Glyph::Padlock, orv::tr("state.noPermission"), orv::tr("f2g.audit.noView"), nullptr,
                                 Tone::Warning, false, this);
        box->setObjectName(QStringLiteral("audit-no-view"));
        col->addWidget(box, 0, Qt::AlignCenter);
        return;
    }
    ListFilter action;
    action.key = QStringLiteral("action");
    action.label = orv::tr("f2g.audit.action");
    action.allLabel = orv::tr("f2g.audit.allActions");
    action.param = true;
    action.width = 200;
    for (const char *group : kAuditGroups)
        if (!m_access.areas || m_access.areas->contains(QString::fromLatin1(group)))
            action.options.emplace_back(QString::fromLatin1(group) + QStringLiteral(".*"),
                                        orv::tr(std::string("f2g.audit.group.") + group));

    DataListArgs<AuditLogRow> args;
    args.title = orv::tr("f2g.audit.title");
    args.subtitle = orv::tr(m_access.exportAllowed ? "f2g.audit.subtitle" : "f2g.audit.subtitleNoExport");
    if (m_access.exportAllowed)
        args.exportReport = m_access.securityOn ? QStringLiteral("audit") : QStringLiteral("admin_audit");
    args.exportDates = true;
    args.initial = ListQuery(1, 25);
    args.period = PeriodPreset::All;
    // The server's audit query filters by action alone: a choice it would not apply is not offered
    // (a list narrowed on this side would show a page of the server's paging cut short).
    args.filters = {action};
    args.searchHint = orv::tr("f2g.audit.search");
    args.key = QStringLiteral("audit");
    // Every confirmed write leaves an entry here, so the open log reads again after any of them, and F5
    // reads it afresh (another user's writes announce nothing on this computer).
    args.books = everyBook();
    args.sectionKeys = true;
    args.rowKey = [](const AuditLogRow &r) { return QStringLiteral("audit-row-") + QString::number(r.id); };
    const AuditAccess accessCopy = m_access;
    args.header = [accessCopy](const Paged<AuditLogRow> *page) -> QWidget * {
        const QString scope = auditScopeOf(accessCopy, page ? &page->meta : nullptr);
        if (scope != u"own")
            return nullptr;
        auto *banner = new InfoBanner(orv::tr("f2g.audit.ownOnly"), Tone::Info, Glyph::Person);
        banner->setObjectName(QStringLiteral("audit-own-only"));
        return banner;
    };
    auto *fit = new AuditRowsFit(this);
    args.onLoaded = [fit](const Paged<AuditLogRow> &page) { fit->setPage(page); };
    // The rows' height the page is built with: the user's, or what the facts of the page shown asked for.
    KitEnv rowsEnv = env;
    rowsEnv.rowHeight = [env, fit = QPointer<AuditRowsFit>(fit)] {
        return double(std::max(env.rowHeightPx(), fit ? fit->height() : 0));
    };
    OrvApi *apiPtr = &api;
    auto *list = new DataListPage<AuditLogRow>(
        rowsEnv,
        [apiPtr](ListQuery query) { return loadAuditPage(apiPtr, std::move(query)); },
        [](const DataListPage<AuditLogRow>::PageRef &) {
            std::vector<Col<AuditLogRow>> cols;
            cols.push_back({.title = orv::tr("f2g.audit.at"),
                            .cell = [](const AuditLogRow &r) {
                                return cellText(r.at ? Fmt::dateTime(*r.at) : QStringLiteral("—"), Tx::tnum(Tx::cell()));
                            },
                            .flex = 1,
                            .width = 150});
            // What was done, to which record and by whom name the row: they stand whole while the row
            // has room, and the details (free text, figures first) give way to them. The record goes
            // under its action, so the three fit beside the details with the wide rail open.
            cols.push_back({.title = orv::tr("f2g.audit.actionObject"),
                            .cell = [](const AuditLogRow &r) {
                                return wholeSecondLine(new TwoLine(auditActionLabel(r), auditObject(r), Tx::cell(), true));
                            },
                            .flex = 3,
                            .names = true});
            cols.push_back({.title = orv::tr("f2g.audit.who"),
                            .cell = [](const AuditLogRow &r) {
                                return cellText(r.actor.isEmpty() ? QStringLiteral("—") : r.actor);
                            },
                            .flex = 2,
                            .names = true});
            cols.push_back({.title = orv::tr("f2g.audit.details"), .cell = auditDetailsCell, .flex = 6});
            return cols;
        },
        std::move(args), this);
    fit->watch(list->findChild<OrvTableBase *>(), [env] { return env.rowHeightPx(); });
    col->addWidget(list);
}

QWidget *makeAuditLogSection(Services &services, QWidget *parent)
{
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    AuditAccess access;
    access.view = PackCaps::auditView(caps);
    access.scope = PackCaps::auditScope(caps);
    access.exportAllowed = PackCaps::auditExport(caps);
    access.securityOn = PackCaps::securityOn(caps);
    access.areas = QStringList();
    for (const char *group : kAuditGroups)
        if (PackCaps::auditAreaOn(caps, QString::fromLatin1(group)))
            access.areas->append(QString::fromLatin1(group));
    return new AuditLogSection(*services.api, kitEnvOf(services), access, parent);
}

} // namespace orv
